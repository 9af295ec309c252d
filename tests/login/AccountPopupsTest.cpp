// The account popups: what each button checks, sends and changes, and how their boxes look
// before and after typing.

#include <gtest/gtest.h>

#include <engine/Button.h>
#include <engine/Node.h>

#include <functional>
#include <vector>

#include "AccountFixture.h"
#include "framework_extend/display.h"
#include "game.h"
#include "login/LayerAccountBind.h"
#include "login/LayerAccountManage.h"
#include "login/LayerAccountUpdate.h"
#include "login/LayerBingPhone.h"
#include "login/LayerChangePhone.h"
#include "login/LayerLogin.h"
#include "login/LayerPwdForgot.h"
#include "login/LayerPwdUpdate.h"
#include "login/SceneLogin.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "support/SceneQuery.h"
#include "utils/Account.h"

namespace {

using namespace accounttest;

class AccountPopupsTest : public AccountFixture {
protected:
    AccountPopupsTest() { connect(); }
    template <class T>
    std::shared_ptr<T> show(std::shared_ptr<T> popup) {
        // One frame runs before the popup is handed back, so a test meets it as part of the live
        // scene.
        game.tipLayer->addChild(popup, 999);
        frame();
        return popup;
    }
    // Adds up bind and profile requests. Nickname requests have their own id and are not counted
    // here.
    std::size_t requestsSent() const {
        std::size_t n = 0;
        for (int id : {NET_CONFIG::MSG_REQ_BIND_PHONE, NET_CONFIG::MSG_REQ_UPDATE_USER})
            n += server.count(static_cast<std::uint16_t>(id));
        return n;
    }
};

// Both buttons are pressed, and both ways out are checked at the end: the SMS service and the game
// server.
TEST_F(AccountPopupsTest, ChangePhoneCountsDownForAnElevenDigitNumberAndSendsNothing) {
    auto popup = show(LayerChangePhone::create());
    // Each number can fail one check: "1380013800a" has the full 11 characters but ends in a
    // letter, while "1380013800" is all digits but has ten.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"", "请输入手机号码"}, {"1380013800a", "手机号码只能是数字"}, {"1380013800", "请输入11位手机号码"}};
    for (const auto& [phone, shown] : refused) {
        SCOPED_TRACE(phone);
        type(*popup->phoneBox(), phone);
        clearToast();
        testsupport::tap(*popup->codeButton());
        EXPECT_EQ(toast(), shown);
        EXPECT_TRUE(popup->codeButton()->isEnabled());
        EXPECT_EQ(popup->codeButton()->titleText(), "获取验证码");
    }
    type(*popup->phoneBox(), "13800138000");
    testsupport::tap(*popup->codeButton());
    EXPECT_EQ(popup->codeButton()->titleText(), "下次获取验证:60");
    EXPECT_FALSE(popup->codeButton()->isEnabled());
    // Slightly more than a second, so the first tick has surely passed and the count reads 59.
    pumpFor(1.02);
    EXPECT_EQ(popup->codeButton()->titleText(), "下次获取验证:59");
    // With the 1.02 seconds already gone this makes 60.02, just past the end of the count from 60.
    pumpFor(59);
    EXPECT_EQ(popup->codeButton()->titleText(), "获取验证码");
    EXPECT_TRUE(popup->codeButton()->isEnabled());

    clearToast();
    testsupport::tap(*popup->confirmButton());
    EXPECT_EQ(toast(), "输入内容不能为空");
    type(*popup->codeBox(), "123456");
    testsupport::tap(*popup->confirmButton());
    // Leaves time for a request to arrive if the button had sent one, so the zero counts below
    // mean something.
    pumpFor(0.3);
    EXPECT_FALSE(popup->isClosed());
    EXPECT_TRUE(smsRequests().empty());
    EXPECT_EQ(requestsSent(), 0u);
}

// The first press has an account but no password and must stop at the toast. The second press goes
// the whole way to the server and back.
TEST_F(AccountPopupsTest, AccountBindRefusesAnEmptyBoxAndStoresWhatTheServerBound) {
    int callbacks = 0;
    auto popup = show(LayerAccountBind::create(0, [&] { ++callbacks; }, info));
    EXPECT_EQ(popup->title(), "绑定成功，已获赠2000金币！");
    ASSERT_TRUE(popup->exitButton());
    type(*popup->accountBox(), "player42");
    clearToast();
    testsupport::tap(*popup->bindButton());
    pumpFor(0.3);
    EXPECT_EQ(toast(), "输入不能为空");
    EXPECT_EQ(requestsSent(), 0u);

    type(*popup->passwordBox(), "pass42");
    testsupport::tap(*popup->bindButton());
    // The popup calls addAccountBtn on a successful bind, so this counter tells that the reply has
    // been handled and not just that the request arrived.
    ASSERT_TRUE(pumpUntil([&] { return info->accountButtons == 1; }));
    ASSERT_EQ(account->binds.size(), 1u);
    EXPECT_EQ(account->binds[0].phone, "player42");
    EXPECT_EQ(account->binds[0].password, "pass42");
    EXPECT_EQ(utils::getAccount()->name, "player42");
    EXPECT_EQ(utils::getAccount()->pwd, "pass42");
    EXPECT_EQ(toast(), "恭喜您，绑定成功！");
    // Success leaves the popup open at first. The callback and the closing both come after
    // kCallbackDelay, which is why they are checked on either side of the wait.
    EXPECT_FALSE(popup->isClosed());
    EXPECT_EQ(callbacks, 0);
    pumpFor(LayerAccountBind::kCallbackDelay);
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(popup->isClosed());
}

// A null callback takes away the exit button that the popup with a callback has.
TEST_F(AccountPopupsTest, AccountBindWithoutCallbackHasOneButtonAndARefusalChangesNothing) {
    auto popup = show(LayerAccountBind::create(0, nullptr, info));
    EXPECT_FALSE(popup->exitButton());
    account->refuseBindWith = 4;
    type(*popup->accountBox(), "player42");
    type(*popup->passwordBox(), "pass42");
    testsupport::tap(*popup->bindButton());
    ASSERT_TRUE(pumpUntil([&] { return account->binds.size() == 1; }));
    // Waits half a second beyond the delay after which a successful bind closes the popup, so a
    // mistaken late close would show.
    pumpFor(LayerAccountBind::kCallbackDelay + 0.5);
    EXPECT_FALSE(popup->isClosed());
    EXPECT_FALSE(utils::getAccount());
    EXPECT_EQ(info->accountButtons, 0);
}

TEST_F(AccountPopupsTest, SwitchAccountClosesTheSocketAndOpensTheLoginSceneWithoutLoggingIn) {
    // The scene registry outlives a test, so it is reset here and again at the end.
    display::resetScenes();
    SceneLogin::registerModule();
    auto popup = show(LayerAccountManage::create());
    // Both flags start as true so that the switch can be seen to clear them.
    game.fastregister = true;
    game.notifyAddEmail = true;
    const int loginsBefore = static_cast<int>(login->loginRequests.size());
    testsupport::tap(*popup->switchButton());
    frame();
    frame();
    EXPECT_TRUE(game.switchAccount);
    EXPECT_FALSE(game.fastregister);
    EXPECT_FALSE(game.notifyAddEmail);
    EXPECT_TRUE(std::dynamic_pointer_cast<LayerLogin>(game.curLayer));
    // The old connection went, and nothing logs in by itself.
    EXPECT_TRUE(pumpUntil([&] { return !server.hasClient() || server.connectionsAccepted() > 1; }));
    // A second is left for a login to go out by itself. The count is compared with the one taken
    // before the tap.
    pumpFor(1);
    EXPECT_EQ(static_cast<int>(login->loginRequests.size()), loginsBefore);
    display::resetScenes();
}

// The manage popup has to be gone, with exactly one password popup in the tip layer.
TEST_F(AccountPopupsTest, ChangePasswordOpensThePasswordPopupInItsPlace) {
    auto popup = show(LayerAccountManage::create());
    testsupport::tap(*popup->passwordButton());
    frame();
    EXPECT_TRUE(popup->isClosed());
    EXPECT_EQ(testsupport::findAll<LayerPwdUpdate>(*game.tipLayer).size(), 1u);
}

}  // namespace

namespace {

// Walks the tree depth first, taking the node itself before its children. The pointers don't own
// the boxes, so the caller must keep the popup alive while using them.
std::vector<engine::EditBox*> boxesIn(engine::Node& node) {
    std::vector<engine::EditBox*> out;
    if (auto* box = dynamic_cast<engine::EditBox*>(&node)) out.push_back(box);
    for (const auto& child : node.children())
        for (engine::EditBox* box : boxesIn(*child)) out.push_back(box);
    return out;
}

bool sameColour(engine::Color3B a, engine::Color3B b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

}  // namespace

// Grey reads on a dark face only and black on a light one: each box changes its face with its
// text's colour.
TEST_F(AccountPopupsTest, EveryBoxShowsGreyOnTheDarkFaceUntilTypedThenBlackOnTheWhiteFace) {
    constexpr engine::Color3B kGrey{150, 150, 150}, kBlack{0, 0, 0};
    // Each entry is a function, so a popup is created when its turn comes and the earlier ones
    // have already been removed.
    const std::vector<std::pair<const char*, std::function<engine::NodePtr()>>> popups = {
        {"bind phone", [&] { return show(LayerBingPhone::create(info)); }},
        {"forgotten password",
         [&] { return show(LayerPwdForgot::create(engine::LayerColor::create({0, 0, 0, 150}), engine::Layer::create())); }},
        {"change password", [&] { return show(LayerPwdUpdate::create()); }},
        {"profile", [&] { return show(LayerAccountUpdate::create(info)); }},
        {"account bind", [&] { return show(LayerAccountBind::create(0, [] {}, info)); }},
        {"change phone", [&] { return show(LayerChangePhone::create()); }},
    };
    for (const auto& [name, open] : popups) {
        SCOPED_TRACE(name);
        const engine::NodePtr popup = open();
        const auto boxes = boxesIn(*popup);
        // Without this a popup whose boxes were not found would pass with nothing checked.
        ASSERT_FALSE(boxes.empty());
        for (engine::EditBox* box : boxes) {
            SCOPED_TRACE(box->placeholder());
            ASSERT_TRUE(box->hintBackground());
            EXPECT_EQ(box->hintBackground()->source(), "texture/common/input_hint_bg.png");
            EXPECT_EQ(box->background()->source(), "texture/common/input_white_bg.png");
            EXPECT_TRUE(box->hintBackground()->isVisible());
            EXPECT_FALSE(box->background()->isVisible());
            EXPECT_TRUE(sameColour(box->textLabel()->color(), kGrey));
            EXPECT_TRUE(sameColour(box->placeholderLabel()->color(), kGrey));

            // Text goes in without attaching the keyboard, so the change of face is shown to
            // follow the text and not the focus.
            box->insertText("1");
            EXPECT_FALSE(box->hintBackground()->isVisible());
            EXPECT_TRUE(box->background()->isVisible());
            EXPECT_TRUE(sameColour(box->textLabel()->color(), kBlack));

            // Emptied again, the grey placeholder is back on the dark face.
            while (!box->text().empty()) box->deleteBackward();
            EXPECT_TRUE(box->hintBackground()->isVisible());
            EXPECT_TRUE(sameColour(box->placeholderLabel()->color(), kGrey));
        }
        // Taken out before the next popup opens, so they don't pile up in the tip layer.
        popup->removeFromParent();
        frame();
    }
}
