// The development server's bots show their own avatars: the client downloads each from the
// picture port where it downloads every avatar ("/work/<avatar>.jpg"), and the server has it.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <engine/FileUtils.h>

#include "Http_url_config.h"
#include "engine/ScratchFolder.h"
#include "framework_extend/network.h"
#include "game.h"
#include "sim/DevServerScripts.h"
#include "sim/TestHttpServer.h"
#include "support/ArtSet.h"
#include "support/AvatarFixture.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "tq_framework/net/HTTP.h"
#include "utils/Avatar.h"

namespace {

using engine::FileUtils;

using DevServerBotAvatarsTest = test_support::AvatarFixture;

TEST_F(DevServerBotAvatarsTest, EveryBotAvatarDownloadsAsTheArtPicture) {
    const std::string picture = test_support::artSetFolder() + "/texture/common/icon_male.png";
    ASSERT_TRUE(test_support::dev_server::publishBotAvatars(server, picture));
    // A picture that does not exist must be reported as false. The loop below runs after this
    // refused call, so the pictures published just before it must still be served.
    EXPECT_FALSE(test_support::dev_server::publishBotAvatars(server, folder.path() + "missing.png"));
    const auto avatars = test_support::dev_server::botAvatars();
    // An empty list would let the loop below pass without one download.
    ASSERT_FALSE(avatars.empty()) << "the banker bot has a picture of its own";
    std::int64_t uid = 30001;
    for (const std::string& avatar : avatars) {
        auto bot = utils::AvatarRecord::of({{"uid", uid++}, {"avatar", avatar}, {"gender", 1}});
        std::optional<bool> shown;
        auto sprite = utils::getTablePlayerIcon(bot, [&](std::optional<bool> s) {
            // A call with an empty optional leaves `shown` unset and the wait below goes on; only
            // a value, true or false, ends it successfully.
            if (s) shown = s;
        });
        ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return shown.has_value(); })) << avatar;
        EXPECT_TRUE(*shown) << avatar << " was not served";
        const std::string cached = utils::avatarCachePath(bot->player);
        // Comparing bytes shows that the cached file is the published picture itself; a flag of
        // true alone would not tell which picture arrived.
        EXPECT_EQ(scratch::readBytes(cached), scratch::readBytes(picture)) << avatar;
        EXPECT_EQ(sprite->source(), cached) << avatar;
    }
}

}  // namespace
