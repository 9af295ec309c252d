/*
 * Lets a hall test fetch its lobby pages over HTTP from servers inside the test process. The
 * constructor installs the operator scripts first, because the lobby scripts are installed onto
 * the site they return, then points three configured addresses at the content and services servers
 * and hooks the recording host into the game. The destructor unhooks that host, resets the device
 * and puts back the channel and version it saved.
 */
#pragma once
// The lobby over the operator's endpoints on three test HTTP servers (pictures, services,
// content) with the invite, rank and user-config scripts, and a native host that records the
// share and clipboard calls.

#include <memory>

#include "Http_url_config.h"
#include "config.h"
#include "const.h"
#include "engine/Device.h"
#include "engine/NativeHost.h"
#include "hall/HallFixture.h"
#include "sim/Ledger.h"
#include "sim/TestHttpServer.h"
#include "sim/operator/LobbyHttp.h"
#include "sim/operator/OperatorHttp.h"

namespace hall_test {

class LobbyHttpFixture : public HallFixture {
protected:
    LobbyHttpFixture() {
        savedChannel_ = GAME_CHANNEL_ID;
        savedVersion_ = VERSION_HOST;
        ledger = std::make_shared<test_support::Ledger>();
        site = test_support::operator_http::install({pictures, services, content}, ledger);
        lobby = test_support::lobby_http::install(*site, services, content, SIGN_KEY());
        HTTP_URL_CONFIG["YAOQINTMA_URL"] = content.url("/index.php?m=Spread");
        HTTP_URL_CONFIG["USER_CONFIG_URL"] = content.url("/index.php?m=Userconfig");
        HTTP_URL_CONFIG["RAND_URL"] = services.url("/Pay/paihang.php");
        game.nativeHost = &host;
        engine::Device::shared().setPlatform("android");
    }
    ~LobbyHttpFixture() override {
        // The host is a member of this fixture, so the game must drop its pointer before the
        // members are destroyed.
        game.nativeHost = nullptr;
        engine::Device::shared().reset();
        GAME_CHANNEL_ID = savedChannel_;
        VERSION_HOST = savedVersion_;
        pictures.release();
        services.release();
        content.release();
    }

    test_support::TestHttpServer pictures, services, content;
    std::shared_ptr<test_support::Ledger> ledger;
    std::shared_ptr<test_support::operator_http::State> site;
    std::shared_ptr<test_support::lobby_http::State> lobby;
    // The director is inherited, so it exists before this member is built.
    engine::DesktopNativeHost host{director.scheduler(), engine::Device::shared()};

private:
    int savedChannel_ = 0;
    std::string savedVersion_;
};

}  // namespace hall_test
