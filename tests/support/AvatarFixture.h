#pragma once
// A client that downloads avatars into a scratch writable folder from a test picture server
// (AVATAR_URL points at its "/work/"), with every avatar, HTTP and network state dropped after.

#include "Http_url_config.h"
#include "engine/FileUtils.h"
#include "engine/ScratchFolder.h"
#include "framework_extend/network.h"
#include "game.h"
#include "sim/TestHttpServer.h"
#include "support/EngineTest.h"
#include "tq_framework/net/HTTP.h"
#include "utils/Avatar.h"

namespace test_support {

class AvatarFixture : public testsupport::EngineTest {
protected:
    AvatarFixture() {
        engine::FileUtils::shared().setWritablePathOverride(folder.path());
        resetGame();
        game.uid = 7;
        HTTP_URL_CONFIG["AVATAR_URL"] = server.url("/work/");
    }
    ~AvatarFixture() override {
        utils::resetAvatars();
        tq::HTTP::reset();
        network::reset();
        resetHttpUrls();
        resetGame();
        engine::FileUtils::shared().reset();
    }

    scratch::ScratchFolder folder;
    TestHttpServer server;  // the picture port
};

}  // namespace test_support
