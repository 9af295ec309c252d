/*
 * Exercises the pull of the operator's switches: ChannelConfig sends one signed POST, and whatever
 * comes back is merged into the global CHANNEL_CONFIGS and may also change the URL set in
 * HTTP_URL_CONFIG. A test shapes the answer with publish, calls pull, then reads those globals.
 * They outlive a single case of a table, so the loops put them back before the next pull.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "startupdate/ChannelConfig.h"
#include "startupdate/StartupFixture.h"

namespace {

using nlohmann::json;
using startup_test::StartupFixture;
using Published = test_support::startup_http_script::Published;

class ChannelConfigTest : public StartupFixture {
protected:
    // No MyApp is made in these tests, so the URL sets are loaded and set "w" selected here,
    // before pointEndpointSets works on them.
    ChannelConfigTest() {
        loadHttpUrls();
        selectHttpUrls("w");
        startup.pointEndpointSets();
    }
    // Pulls once; the number of callbacks and their values.
    std::vector<bool> pull() {
        // The half second pumped after the first callback gives a second one time to land in the
        // list, so comparing with {true} checks the count as well as the value. If no callback
        // comes, the list returned is empty and the caller's comparison fails.
        std::vector<bool> calls;
        auto puller = ChannelConfig::create();
        puller->loadRemote([&](bool flag) { calls.push_back(flag); });
        EXPECT_TRUE(pumpUntil([&] { return !calls.empty(); }));
        test_support::pumpFor(clock, 0.5);
        return calls;
    }
};

TEST_F(ChannelConfigTest, RequestIsOneParamsFieldWithPlatformChannelVersionAndTheSign) {
    struct Case {
        const char* platform;
        int code;
        const char* sign;  // printf '%s' 'channel=4&platform=<code>&version=2.2&key=<kKey>' | md5sum
    };
    // The sign covers the numeric code and not the platform name, so linux and android, both code
    // 2, share one digest.
    for (const Case& c : {Case{"linux", 2, "dff91dda32c816933008bdd37c9adb83"},
                          Case{"android", 2, "dff91dda32c816933008bdd37c9adb83"},
                          Case{"ios", 1, "822ca443f5f7c2b791505cf87fd28145"}}) {
        SCOPED_TRACE(c.platform);
        engine::Device::shared().setPlatform(c.platform);
        startup.http.clearRequests();
        ASSERT_EQ(pull(), std::vector<bool>{true});
        const auto requests = startup.http.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        const auto fields = requests[0].formFields();
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_EQ(fields[0].first, "params");
        const json params = json::parse(fields[0].second);
        // Compared as a whole object: an extra member, or a channel sent as text instead of the
        // number 4, fails. Channel 4 and version 2.2 are the values StartupFixture sets.
        EXPECT_EQ(params, json({{"platform", c.code}, {"channel", 4}, {"version", "2.2"}, {"sign", c.sign}}));
        EXPECT_TRUE(startup.state->lastSignMatched());
    }
}

TEST_F(ChannelConfigTest, EveryAnswerEndsThePullAndOnlyNamedSwitchesChange) {
    struct Case {
        const char* name;
        // Raw text and not json, so that bodies which do not parse can be sent too.
        std::string body;
        json expected;  // switches that must read so; every other flag keeps true
    };
    json bigObject = json::object();
    for (int i = 0; i < 20000; ++i) bigObject["extra_" + std::to_string(i)] = i;
    bigObject["notice_flag"] = "0";
    const std::vector<Case> cases = {
        {"lower-case name, text 0", R"({"notice_flag":"0"})", {{"NOTICE_FLAG", false}}},
        {"text 1", R"({"RANKING_FLAG":"1"})", {{"RANKING_FLAG", true}}},
        {"number 0 stays and counts on", R"({"Friends_Flag":0})", {{"FRIENDS_FLAG", 0}}},
        {"number 1 stays", R"({"GOLD_MARKET":1})", {{"GOLD_MARKET", 1}}},
        {"boolean false", R"({"LOGIN_BONUS":false})", {{"LOGIN_BONUS", false}}},
        {"another number stays and counts on", R"({"ACTIVITY_FLAG":2})", {{"ACTIVITY_FLAG", 2}}},
        {"another text stays and counts on", R"({"SHARE_QQ":"off"})", {{"SHARE_QQ", "off"}}},
        {"null body", "null", json::object()},
        {"an HTML page", "<html><body>502 Bad Gateway</body></html>", json::object()},
        {"a list", "[1, 2, 3]", json::object()},
        {"a text", "\"FIRST_PAY\"", json::object()},
        {"empty", "", json::object()},
        {"a huge object", bigObject.dump(), {{"NOTICE_FLAG", false}, {"EXTRA_19999", 19999}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetConfigExtend();
        // Taken after the reset and before the pull, as the reference for flags the answer does
        // not name.
        const json defaults = CHANNEL_CONFIGS;
        publish([&](Published& p) { p.switchBody = c.body; });
        ASSERT_EQ(pull(), std::vector<bool>{true}) << "answered once, with true";
        for (const auto& [key, value] : defaults.items()) {
            if (c.expected.contains(key)) continue;
            EXPECT_EQ(CHANNEL_CONFIGS[key], value) << key;
        }
        for (const auto& [key, value] : c.expected.items()) {
            EXPECT_EQ(CHANNEL_CONFIGS[key], value) << key;
            // A json number or text never equals the boolean false, so 0, 2 and "off" are expected
            // to read as on; only "0" and false, both stored as false, read as off.
            EXPECT_EQ(channelSwitchOn(key), value != false) << key << " as the screens read it";
        }
    }
}

TEST_F(ChannelConfigTest, EnvironmentSwitchMovesToAnotherSetOnlyWhenItNamesOne) {
    struct Case {
        const char* name;
        std::string verType;
        json environment;
        std::string expectedSet;  // the letter of the set in use afterwards
    };
    const std::vector<Case> cases = {
        {"testing set on a production client", "w", "t", "t"},
        {"the client's own letter", "t", "t", "t"},
        {"a letter with no set", "w", "x", "w"},
        {"not a text", "w", 5, "w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetConfigExtend();
        game.VerType = c.verType;
        // The case before may have left another set selected: the first one ends on "t", while the
        // third has to start from "w".
        ASSERT_TRUE(selectHttpUrls(c.verType));
        publish([&](Published& p) { p.switches = {{"http_environment", c.environment}}; });
        ASSERT_EQ(pull(), std::vector<bool>{true});
        // One URL stands for the whole set. A "w" client told "t" ends with the "t" address, while
        // "x" and the number 5 leave it on "w".
        EXPECT_EQ(HTTP_URL_CONFIG.at("NOTICE_URL"), HTTP_ALL_URLS.at(c.expectedSet).at("NOTICE_URL"));
        EXPECT_EQ(CHANNEL_CONFIGS["HTTP_ENVIRONMENT"], c.environment) << "the switch is kept either way";
        EXPECT_EQ(game.VerType, c.verType);
    }
}

}  // namespace
