/*
 * Draws the safe-box screens off screen and judges each saved picture by counting pixels instead
 * of comparing it with a stored image. draw() sets up a new stage and a logged-in player, runs a
 * builder that hangs a dialog on game.tipLayer, moves the clock on and saves the PNG.
 * expectReadable() then checks that picture. Because the player, account and pending requests are
 * global state, the set-up is repeated for every picture and undone afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "config_extend.h"
#include "dialog/LayerSafeBoxDialog.h"
#include "dialog/LayerSafeBoxTable.h"
#include "dialog/LayerSettingPwd.h"
#include "dialog/LayerUnLoginSettingPwd.h"
#include "dialog/SafeBoxPwdBing.h"
#include "dialog/SafeBoxPwdForgot.h"
#include "dialog/SafeBoxPwdUpdate.h"
#include "dialog/SafeBoxWithdrawPwd.h"
#include "engine/FileUtils.h"
#include "game.h"
#include "hall/LayerMyBank.h"
#include "support/ArtStage.h"
#include "support/EngineTest.h"
#include "support/NetFixture.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "utils/Account.h"
#include "utils/PaidRequest.h"

using nlohmann::json;
using engine::Color4B;

namespace {

constexpr Color4B kBackdrop{40, 110, 70, 255};

class BankRender : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends the test body early, so the global file, config and game state
    // does not leak into the next test.
    ~BankRender() override {
        engine::FileUtils::shared().reset();
        resetConfigExtend();
        resetGame();
    }

    // Draws what `build` puts on the overlay over a green lobby and keeps the PNG.
    test_support::PngImage draw(const std::string& file, const std::function<void()>& build) {
        // One test draws several pictures, so the reset comes before the new stage is built and
        // not only in the destructor.
        engine::FileUtils::shared().reset();
        test_support::ArtStage stage;
        // An empty image is returned here; the loaded() check in expectReadable turns it into a
        // failure.
        if (!stage.screen.ready()) return {};
        // Has to come before the fields below are filled, or it would wipe them.
        resetGame();
        utils::setAccount(account, "pw1234");
        game.uid = 5001;
        game.player = {{"uid", 5001}, {"vipType", 1}, {"vm", 1'234'567}, {"depositGold", 3'000'000},
                       {"bhavedepositpwd", 1}};
        game.vip = json::array({{{"maxsavegold", 1'000'000}}, {{"maxsavegold", 5'000'000}},
                                {{"maxsavegold", 20'000'000}}, {{"maxsavegold", -1}}});
        stage.runBackdrop(kBackdrop);
        build();
        stage.env.clock.advance(0.5);  // past the pop-in
        return stage.save("bank", file);
    }

    // Drawn, with dark text inside the panel.
    static void expectReadable(const test_support::PngImage& png, const std::string& what) {
        // ASSERT leaves only this helper, so the test goes on to draw its remaining pictures.
        ASSERT_TRUE(png.loaded()) << what;
        // The pixel near the corner stands for the surroundings. The area is 500 x 280, about
        // 140,000 pixels, so roughly a seventh of it must differ from that colour.
        EXPECT_GT(png.countNotIn(png.at(2, 2), 150, 100, 650, 380), 20000) << what;
        EXPECT_GT(png.darkInkIn(120, 80, 680, 400), 300) << what;
    }

    // Read at each draw(), so a test can change it between pictures; each test starts again with
    // this value.
    std::string account = "13800138000";
};

TEST_F(BankRender, EachTabOfTheBank) {
    expectReadable(draw("bank-access.png", [] { game.tipLayer->addChild(LayerMyBank::create()); }), "access");
    expectReadable(draw("bank-transfer.png", [] {
                       auto bank = LayerMyBank::create();
                       game.tipLayer->addChild(bank);
                       bank->selectTab(2);
                   }),
                   "transfer");
    expectReadable(draw("bank-records.png", [] {
                       auto bank = LayerMyBank::create();
                       game.tipLayer->addChild(bank);
                       bank->selectTab(3);
                   }),
                   "records");
    // A transfer still in flight when the bank opens: the waiting line over the page.
    expectReadable(draw("bank-in-flight.png", [] {
                       // The flag is up only while the request is sent and is down again before
                       // the bank is created.
                       Net.isConnect = true;
                       utils::sendPaidRequest(NET_CONFIG::MSG_RSP_TRANSFER_GOLD, [] { return true; });
                       Net.isConnect = false;
                       auto bank = LayerMyBank::create();
                       game.tipLayer->addChild(bank);
                       bank->selectTab(2);
                   }),
                   "in flight");
    // draw() does not clear pending requests itself, so the one sent above is dropped here.
    utils::resetPaidRequests();
}

TEST_F(BankRender, EachPopup) {
    const struct {
        const char* file;
        // A maker and not a finished dialog, because the dialog has to be created inside draw(),
        // after the stage and the player are in place.
        std::function<engine::NodePtr()> make;
    } popups[] = {
        {"notice.png", [] { return LayerSafeBoxDialog::create(nullptr, "成功存入金币70万"); }},
        {"set-password.png", [] { return SafeBoxPwdBing::create(nullptr); }},
        {"change-password.png", [] { return SafeBoxPwdUpdate::create(nullptr); }},
        {"withdraw-password.png", [] { return SafeBoxWithdrawPwd::create(10'000, nullptr); }},
        {"sms-form.png", [] { return SafeBoxPwdForgot::create(1); }},
        {"reset-bank.png", [] { return LayerSettingPwd::create(1, nullptr, "123456"); }},
        {"reset-account.png", [] { return LayerSettingPwd::create(2, nullptr, "123456"); }},
        {"reset-logged-out.png",
         [] { return LayerUnLoginSettingPwd::create(3, nullptr, nullptr, "13800138000", "123456"); }},
        {"table-withdraw.png", [] { return LayerSafeBoxTable::create(); }},
    };
    for (const auto& p : popups) expectReadable(draw(p.file, [&] { game.tipLayer->addChild(p.make()); }), p.file);
    // Unlike the default account this one is not a phone number; the same form is drawn again for
    // it.
    account = "guest10001";
    expectReadable(draw("sms-customer-service.png", [] { game.tipLayer->addChild(SafeBoxPwdForgot::create(1)); }),
                   "customer service");
}

}  // namespace
