/*
 * Builds the world the account popups run in and holds the helpers their tests share. The
 * constructor puts the login and account replies on one game server, points the bind-phone address
 * at the local SMS service, and hangs the tip and toast layers in the running scene. The helpers
 * then type into boxes, read or clear toasts and wait for SMS answers.
 */
#include "AccountFixture.h"

#include "Http_url_config.h"
#include "game.h"
#include "support/SceneQuery.h"
#include "tq_framework/net/HTTP.h"

namespace accounttest {

namespace ts = test_support;

AccountFixture::AccountFixture() {
    ts::login_script::Script script;
    script.accounts = {{"alice1", "secret1"}};
    login = ts::login_script::installReplies(server, script);
    // Needs the login state made just above, since both scripts share its accounts.
    account = ts::account_script::installReplies(server, login);
    HTTP_URL_CONFIG["BING_PHONE_URL"] = http.url(ts::sms_script::kPath);
    auto scene = director.runningScene();
    game.tipLayer = engine::Layer::create();
    game.toastLayer = engine::Layer::create();
    scene->addChild(game.tipLayer, 3);
    scene->addChild(game.toastLayer, 4);
    game.player = {{"uid", kUid}, {"nickname", "小明"}, {"gender", 1}, {"vm", 500}};
    game.configBase = {{"bindphone", 2000}};
}

AccountFixture::~AccountFixture() { tq::HTTP::reset(); }

void AccountFixture::type(engine::EditBox& box, const std::string& text) {
    box.setText("");
    box.attachWithIME();
    box.insertText(text);
    box.detachWithIME();
}

std::string AccountFixture::toast() const {
    if (!game.toastLayer) return "";
    const auto texts = testsupport::labelTexts(*game.toastLayer);
    return texts.empty() ? "" : texts.back();
}

void AccountFixture::clearToast() {
    if (game.toastLayer) game.toastLayer->removeAllChildren();
}

std::vector<ts::sms_script::Fields> AccountFixture::smsRequests() {
    return sms->with([](ts::sms_script::Config& c) { return c.requests; });
}

bool AccountFixture::smsAnswered(std::size_t count) {
    // A recorded request isn't enough: the transfer must also have ended, or a test could go on
    // before its answer arrived.
    return waitOverHttp([&] { return smsRequests().size() >= count && tq::HTTP::client().activeCount() == 0; });
}

}  // namespace accounttest
