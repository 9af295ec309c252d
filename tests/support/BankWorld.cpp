/*
 * Sets up a signed-in bank player on top of NetFixture and drives the popups as a user would. The
 * scripts share one ledger, so a change made by one request is visible to the next. Helpers look
 * up widgets by name under game.tipLayer, and those that tap or wait pump fake frames while the
 * server is polled.
 */
#include "support/BankWorld.h"

#include <gtest/gtest.h>

#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "engine/TextInput.h"
#include "game.h"
#include "net/Net.h"
#include "support/SceneQuery.h"
#include "tq_framework/net/HTTP.h"
#include "utils/Account.h"
#include "utils/PaidRequest.h"

namespace test_support {

using testsupport::findAllByName;
using testsupport::findByName;
using testsupport::tap;

BankWorld::BankWorld() {
    bank = bank_script::installReplies(server, ledger);
    notices = notice_script::installReplies(server, ledger);
    details = user_detail_script::installReplies(server);
    (*details)[kUid] = user_detail_script::UserDetail{
        .uid = kUid, .nickname = "小明", .address = "北京市", .contact = "QQ 12345", .descr = "天天开心"};
    sms = sms_endpoint::install(services);
    // The bank checks a code against the SMS endpoint's own state; the captured copy of the shared
    // pointer keeps that state alive as long as the callback.
    bank->checkCode = [sms = sms](std::int32_t uid, const std::string& code) { return sms->takeCodeOfUid(uid, code); };
    HTTP_URL_CONFIG["BING_PHONE_URL"] = services.url(sms_endpoint::kPath);
    utils::resetPaidRequests();
    utils::setAccount(kPhone, "oldpass1");

    scene = director.runningScene();
    game.tipLayer = engine::Layer::create();
    game.toastLayer = engine::Layer::create();
    scene->addChild(game.tipLayer, 3);
    scene->addChild(game.toastLayer, 4);
    connect();
    ledger->signIn(1, kUid);
    game.uid = kUid;
    loadPlayer();
}

BankWorld::~BankWorld() {
    // Client requests are dropped before the HTTP server that answers them is released.
    utils::resetPaidRequests();
    tq::HTTP::reset();
    services.release();
}

// Replaces the whole player record with a snapshot of the ledger. Later ledger changes do not show
// in game.player until this is called again.
void BankWorld::loadPlayer(int vipType, int hasBankPassword) {
    const Account a = account();
    game.player = {{"uid", kUid},       {"nickname", "小明"},  {"vipType", vipType},
                   {"vm", a.gold},      {"depositGold", a.bank}, {"bhavedepositpwd", hasBankPassword}};
}

// Null both when no node has the name and when the node is not a Button.
std::shared_ptr<engine::Button> BankWorld::button(const std::string& name) const {
    return std::dynamic_pointer_cast<engine::Button>(findByName(*game.tipLayer, name, true));
}

std::shared_ptr<engine::EditBox> BankWorld::field(const std::string& name) const {
    return std::dynamic_pointer_cast<engine::EditBox>(findByName(*game.tipLayer, name, true));
}

bool BankWorld::press(const std::string& name) {
    // The topmost popup's button: the last one in draw order.
    auto all = findAllByName(*game.tipLayer, name, true);
    if (all.empty()) return false;
    // Wait out a pop-in: a box that is still growing is not where its buttons will be.
    for (engine::Node* n = all.back().get(); n; n = n->parent())
        if (n->scale() < 1) {
            pumpFor(0.2);
            break;
        }
    tap(*all.back());
    return true;
}

void BankWorld::type(const std::string& fieldName, const std::string& text) {
    pumpFor(0.2);  // past a pop-in
    auto box = field(fieldName);
    ASSERT_TRUE(box) << fieldName;
    tap(*box);
    // Text goes to the shared TextInput, not to the box, so the tap must have started editing
    // first.
    ASSERT_TRUE(box->isEditing()) << fieldName;
    engine::TextInput::instance().insertText(text);
    engine::TextInput::instance().pressReturn();
}

std::size_t BankWorld::requests(int id) const {
    return server.count(static_cast<std::uint16_t>(id));
}

bool BankWorld::waitRequests(int id, std::size_t count) {
    // The count covers everything received so far, not just new requests: with two already in,
    // waiting for one more means passing 3.
    return pumpUntil([&] { return requests(id) >= count; });
}

bool BankWorld::toasted(const std::string& text) const {
    for (const auto& t : toasts())
        if (t == text) return true;
    return false;
}

std::string BankWorld::toastOf(const char* key) const { return std::string(Language::get(key)); }

}  // namespace test_support
