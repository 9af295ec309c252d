// The lobby's popups that no screen opens yet: the mail list, the activity popup and the
// new-version popup with its installer steps.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "config.h"
#include "dialog/DialogBack.h"
#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/NativeHost.h"
#include "hall/HallFixture.h"
#include "hall/LayerActivity.h"
#include "hall/LayerHost.h"
#include "hall/LayerMail.h"
#include "startupdate/Installer.h"

namespace {

using namespace hall_test;
using nlohmann::json;

// Builds one mail record. With the default null colour the "color" key is left out altogether; any
// other JSON value is stored as given, which lets a test pass a number where a string belongs.
json mail(int type, const std::string& content, json colour = nullptr) {
    json m = {{"type", type}, {"recvTime", "2024-01-02"}, {"content", content}};
    if (!colour.is_null()) m["color"] = colour;
    return m;
}

// The text of a row's "title" label, or an empty string when the row has no such child or the
// child is not a label.
std::string titleOf(const engine::NodePtr& row) {
    auto l = std::dynamic_pointer_cast<engine::Label>(row->getChildByName("title"));
    return l ? l->string() : "";
}

class LobbyPopupsTest : public HallFixture {
protected:
    // Adds the popup to the tip layer and lets half a second pass so that it has opened before a
    // test taps it. The same node comes back for the caller to cast.
    std::shared_ptr<engine::Node> show(engine::NodePtr popup) {
        game.tipLayer->addChild(popup, 999);
        pumpFor(0.5);
        return popup;
    }
};

// Closed and open titles choose their tags separately: a type 2 mail at 10:20 reads
// "【充值】10:20(点击展开)" when closed and "【活动】10:20(点击关闭)" when open. A type that is not a number falls
// back to "【公告】" in both.
TEST_F(LobbyPopupsTest, MailTitlesByType) {
    const struct {
        json type;
        const char* closed;
        const char* open;
    } cases[] = {
        {1, "【公告】", "【公告】"}, {2, "【充值】", "【活动】"}, {3, "【充值】", "【喜讯】"},
        {4, "【钱包】", "【公告】"}, {5, "【售卖】", "【公告】"}, {"x", "【公告】", "【公告】"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.dump());
        const json m = {{"type", c.type}, {"recvTime", "10:20"}};
        EXPECT_EQ(LayerMail::closedTitle(m), std::string(c.closed) + "10:20(点击展开)");
        EXPECT_EQ(LayerMail::openTitle(m), std::string(c.open) + "10:20(点击关闭)");
    }
}

TEST_F(LobbyPopupsTest, AMailOpensUnderItsTitleAndClosesAgain) {
    enterLobby();
    game.mailInfo = json::array({mail(1, "第一封"), mail(2, "充值活动内容\n第二行"), mail(5, "第三封")});
    auto popup = std::static_pointer_cast<LayerMail>(show(LayerMail::create()));
    ASSERT_EQ(popup->rows().size(), 3u);
    testsupport::tap(*popup->rows()[1]);
    // Opening a mail changes the rows, so they are fetched again after each step instead of using
    // the earlier copy.
    auto rows = popup->rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(titleOf(rows[1]), "【活动】2024-01-02(点击关闭)");
    // The text row is named after the mail's zero-based index and sits right below its title,
    // which makes four rows out of three mails.
    EXPECT_EQ(rows[2]->name(), "content1");
    ASSERT_TRUE(rows[2]->getChildByName("join")) << "a type-2 mail carries the join button";
    // The join button takes 60 units on top of the height of the text.
    EXPECT_FLOAT_EQ(rows[2]->contentSize().height, rows[2]->getChildByName("content")->contentSize().height + 60);
    // The tapped row is moved to the top of the view.
    const float rowTop = rows[1]->position().y + rows[1]->contentSize().height + popup->list()->innerContainerPosition().y;
    // Adding the scroll offset turns the row's top edge into view coordinates, where the list's
    // height is the upper edge.
    EXPECT_FLOAT_EQ(rowTop, LayerMail::kListHeight);

    // Opening another mail leaves the first one open: three titles and two texts make five rows,
    // with the type 1 text at index 1 and no join button in it.
    popup->toggle(0);
    rows = popup->rows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_FALSE(rows[1]->getChildByName("join"));
    EXPECT_FLOAT_EQ(rows[1]->contentSize().height, rows[1]->getChildByName("content")->contentSize().height);

    // A second toggle closes a mail, whichever of the two was opened first, and brings its closed
    // title back.
    popup->toggle(1);
    popup->toggle(0);
    rows = popup->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(titleOf(rows[1]), "【充值】2024-01-02(点击展开)");
    testsupport::tap(engine::Vec2{10, 10});
    EXPECT_FALSE(popup->parent()) << "a touch outside the panel";
}

// Upper and lower case digits both count: "FF8000" splits into FF, 80 and 00, giving 255, 128 and
// 0. Strings of four or eight digits, non-hex letters, a missing colour and a plain number all
// come out white.
TEST_F(LobbyPopupsTest, AMailColourIsSixHexDigitsElseWhite) {
    const struct {
        json colour;
        engine::Color3B expected;
    } cases[] = {
        {"FF8000", {255, 128, 0}}, {"ff8000", {255, 128, 0}}, {nullptr, {255, 255, 255}},
        {"FF80", {255, 255, 255}}, {"GG0000", {255, 255, 255}}, {16711680, {255, 255, 255}},
        {"FF8000FF", {255, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour.dump());
        const engine::Color3B got = LayerMail::colourOf(mail(1, "x", c.colour));
        EXPECT_EQ(got.r, c.expected.r);
        EXPECT_EQ(got.g, c.expected.g);
        EXPECT_EQ(got.b, c.expected.b);
    }
    // Records that are not records still list.
    enterLobby();
    // The string and the number are not objects, yet each takes a row of its own, so three entries
    // give three rows.
    game.mailInfo = json::array({"text", 5, mail(3, "ok", "zzzzzz")});
    auto popup = std::static_pointer_cast<LayerMail>(show(LayerMail::create()));
    EXPECT_EQ(popup->rows().size(), 3u);
}

// Tapping the second check box has to move the page view along with it, and a touch near the
// screen corner closes the popup.
TEST_F(LobbyPopupsTest, TheActivityTabsShowTheirPages) {
    enterLobby();
    auto popup = std::static_pointer_cast<LayerActivity>(show(LayerActivity::create()));
    EXPECT_EQ(popup->pages()->currentPageIndex(), 0u);
    testsupport::tap(*popup->tabs()->checkBoxAt(1));
    EXPECT_EQ(popup->pages()->currentPageIndex(), 1u);
    EXPECT_TRUE(testsupport::showsText(*popup, "活动时间：2014.05.26-2014.05.26"));
    testsupport::tap(engine::Vec2{5, 5});
    EXPECT_FALSE(popup->parent());
}

// Adds a recording Android host and a captured log to the popup tests. Both are members here, so
// the destructor detaches them from the game and the log before they are destroyed, and resets the
// installer so that no download state reaches the next test.
class LayerHostTest : public LobbyPopupsTest {
protected:
    LayerHostTest() {
        game.nativeHost = &host;
        engine::Device::shared().setPlatform("android");
        engine::log::setCapture(&console);
    }
    ~LayerHostTest() override {
        engine::log::setCapture(nullptr);
        game.nativeHost = nullptr;
        engine::Device::shared().reset();
        utils::resetInstaller();
    }
    // Opens the popup with callbacks that count how often the confirm and cancel steps run. They
    // capture the fixture itself, so the popup's buttons must not be used once the test is over.
    std::shared_ptr<LayerHost> open() {
        auto popup = LayerHost::create([this] { ++confirms; }, [this] { ++cancels; });
        show(popup);
        return popup;
    }
    engine::DesktopNativeHost host{director.scheduler(), engine::Device::shared()};
    std::string console;
    int confirms = 0, cancels = 0;
};

TEST_F(LayerHostTest, AnEqualHostDeletesALeftoverInstaller) {
    enterLobby();
    game.newHost = VERSION_HOST;
    game.updateHostUrl = "http://127.0.0.1:1/";
    const std::string path = LayerHost::installerPath();
    // An output stream does not create folders, so the parent has to exist before the file is
    // written.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The unnamed stream closes at the end of this statement, so the file is complete on disk
    // before the tap.
    std::ofstream(path) << "apk";
    auto popup = open();
    testsupport::tap(*popup->updateButton());
    // With nothing newer to fetch, the button goes straight on to the confirm step, removes the
    // old file and makes no download call.
    EXPECT_EQ(confirms, 1);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(popup->parent());
    EXPECT_TRUE(host.callsTo("common/InstallApkBridge", "downFile").empty());
}

TEST_F(LayerHostTest, WithoutTheNewestVersionOrTheAddressUpdateDoesNothing) {
    enterLobby();
    const struct {
        const char* host;
        const char* url;
    } cases[] = {{"", "http://127.0.0.1:1/"}, {"9.9", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        game.newHost = c.host;
        game.updateHostUrl = c.url;
        // Emptied for each case, so the message found below was logged by this case's tap.
        console.clear();
        auto popup = open();
        testsupport::tap(*popup->updateButton());
        EXPECT_TRUE(popup->parent());
        EXPECT_TRUE(host.calls().empty() || host.callsTo("common/InstallApkBridge", "downFile").empty());
        EXPECT_NE(console.find("nothing to update"), std::string::npos);
        // The refused update leaves the popup open, so it is closed by hand before the next case
        // opens another.
        popup->closePopup();
    }
}

TEST_F(LayerHostTest, ANewerHostDownloadsAndOffersTheInstallAfterThePopupClosed) {
    enterLobby();
    game.newHost = "9.9.1";
    game.updateHostUrl = "http://127.0.0.1:1/apk/";
    // Clears a file an earlier test may have left; removing a path that does not exist is no
    // error.
    std::filesystem::remove(LayerHost::installerPath());
    auto popup = open();
    testsupport::tap(*popup->updateButton());
    EXPECT_FALSE(popup->parent());
    const auto calls = host.callsTo("common/InstallApkBridge", "downFile");
    ASSERT_EQ(calls.size(), 1u);
    // The address is the configured base plus a file name in which the version's dots become
    // underscores: 9.9.1 gives 9_9_1.
    EXPECT_EQ(calls[0].args[0], "http://127.0.0.1:1/apk/tir_nel_client_9_9_1.apk");
    EXPECT_TRUE(shows("新版本正在后台下载，请稍候"));
    // The answer is addressed by position in the full call list, which can hold other calls too,
    // so the position in the filtered list would not do.
    std::size_t index = 0;
    for (std::size_t i = 0; i < host.calls().size(); ++i)
        if (host.calls()[i].method == "downFile") index = i;
    // The reply arrives when the popup is already gone. Status 1 with a path has to bring up one
    // install dialog and store that path in the game.
    host.answerLater(index, json{{"status", 1}, {"filePath", LayerHost::installerPath()}}.dump());
    pumpFor(0.1);
    EXPECT_EQ(testsupport::findAll<DialogBack>(*game.tipLayer).size(), 1u);
    EXPECT_EQ(game.apkFilePath, LayerHost::installerPath());
}

TEST_F(LayerHostTest, LaterAndATouchOutsideRunTheCancelStep) {
    enterLobby();
    auto popup = open();
    testsupport::tap(*popup->laterButton());
    EXPECT_FALSE(popup->parent());
    popup = open();
    testsupport::tap(engine::Vec2{5, 5});
    EXPECT_FALSE(popup->parent());
    // One cancel from the later button and one from the touch outside; neither counts as a
    // confirm.
    EXPECT_EQ(cancels, 2);
    EXPECT_EQ(confirms, 0);
}

}  // namespace
