// The info centre as the desktop build plays it against the development servers: a guest
// opens it from the lobby's avatar, looks at every tab and changes the avatar through the
// desktop host's picker (platform "android", a "pickedImage"), the upload endpoint of the
// picture port and the game server's 145, with no request left unanswered.

#include <gtest/gtest.h>

#include <fstream>

#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "config.h"
#include "engine/Device.h"
#include "engine/NativeHost.h"
#include "hall/HallFixture.h"
#include "net/NET_CONFIG.h"
#include "sim/DevServerScripts.h"
#include "sim/TestHttpServer.h"
#include "sim/operator/AvatarUpload.h"
#include "user/LayerMyInfo.h"

namespace {

using namespace hall_test;
using nlohmann::json;

// Adds an avatar upload endpoint and a desktop host to the hall fixture. The endpoint is installed
// on the picture server, so that member is declared before it.
class DevServerMyInfoTest : public HallFixture {
protected:
    DevServerMyInfoTest() {
        // Player, uid and room state are emptied here, so the uid that the test reads later has to
        // come from the login.
        game.player = json::object();
        game.uid.reset();
        game.rooms.clear();
        game.roomsIndex.reset();
        game.currentScene.reset();
        HTTP_URL_CONFIG["AVATAR_UPLOAD_URL"] = pictures.url(ts::avatar_upload::kPath);
        HTTP_URL_CONFIG["AVATAR_URL"] = pictures.url(ts::avatar_upload::kPictureFolder);
        game.nativeHost = &host;
        engine::Device::shared().setPlatform("android");
        picked = folder.path() + "face.jpg";
        // The temporary stream closes at the end of this statement, so the four bytes are on disk
        // before the host is told the path. The test later expects exactly these bytes in the
        // upload.
        std::ofstream(picked, std::ios::binary) << "face";
        host.setHostInfo({{"pickedImage", picked}});
    }
    ~DevServerMyInfoTest() override {
        // The global pointer refers to a member of this fixture and has to be cleared before that
        // member is destroyed.
        game.nativeHost = nullptr;
        engine::Device::shared().reset();
        pictures.release();
    }
    std::vector<int> unanswered() const {
        std::vector<int> ids;
        for (const auto& r : server.requests())
            if (r.id != NET_CONFIG::MSG_REQ_HEARTBEAT && !server.responder(r.id)) ids.push_back(r.id);
        return ids;
    }

    std::shared_ptr<ts::Ledger> ledger = std::make_shared<ts::Ledger>();
    ts::dev_server::Scripts scripts = ts::dev_server::install(server, ledger, json::object());
    ts::TestHttpServer pictures;
    std::shared_ptr<ts::avatar_upload::State> uploads = ts::avatar_upload::install(pictures);
    engine::DesktopNativeHost host{director.scheduler(), engine::Device::shared()};
    std::string picked;
};

TEST_F(DevServerMyInfoTest, AGuestChangesTheAvatarFromTheInfoCentre) {
    connect();
    Net.loginHandle("", "");
    ASSERT_TRUE(pumpUntil([] { return dynamic_cast<LayerHall*>(game.curLayer.get()) != nullptr; }));
    pumpFor(1);
    auto& lobby = dynamic_cast<LayerHall&>(*game.curLayer);
    testsupport::tap(*lobby.playerIconBoard);
    frame();
    auto info = std::dynamic_pointer_cast<LayerMyInfo>(game.tipLayer->getChildByTag(TAG::PLAYER_INFO_VIEW));
    ASSERT_TRUE(info);
    // Tabs count from 1 and pages from 0, so tab 3 must show page index 2. Tab 1 comes last
    // because the avatar frame tapped next is on that page.
    for (int tab : {2, 3, 1}) {
        testsupport::tap(*info->tabGroup()->checkBoxAt(static_cast<std::size_t>(tab - 1)));
        EXPECT_EQ(info->pages()->currentPageIndex(), static_cast<std::size_t>(tab - 1));
    }

    testsupport::tap(*testsupport::findByName(*info->page(1), "avatarFrame"));
    ASSERT_TRUE(pumpUntil([&] { return shows(std::string(Language::get("UPLOAD_SUCCESS_HEADICON"))); }));
    const auto sent = uploads->uploads();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].uid, std::to_string(*game.uid));
    EXPECT_EQ(sent[0].picture, "face");
    // The new name is built from the uid: for uid 123 it would be "up123_1", and the picture is
    // later requested as "/work/up123_1.jpg".
    EXPECT_EQ(game.player["avatar"], "up" + std::to_string(*game.uid) + "_1");
    EXPECT_FALSE(game.newAvatar);
    pumpFor(0.5);
    auto avatar = std::dynamic_pointer_cast<engine::Sprite>(testsupport::findByName(*info->page(1), "avatar"));
    ASSERT_TRUE(avatar);
    // Until the rebuild, the sprite still shows the local file that was picked.
    EXPECT_EQ(avatar->source(), picked);

    // A rebuild shows the new name's picture, which the endpoint serves.
    info->updateInfo(true);
    // The upload was the first request to the picture server, so the second has to be the download
    // of the new picture.
    ASSERT_TRUE(pumpUntil([&] { return pictures.requestCount() == 2; }));
    EXPECT_EQ(pictures.requests().back().path, "/work/up" + std::to_string(*game.uid) + "_1.jpg");
    EXPECT_EQ(unanswered(), std::vector<int>{});
}

}  // namespace
