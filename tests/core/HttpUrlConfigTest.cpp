/*
 * Checks how the endpoint URLs of three environments are built from host settings, compared with
 * each other and selected. loadHttpUrls() fills HTTP_ALL_URLS, one set per letter, and
 * selectHttpUrls() makes one of them HTTP_URL_CONFIG, from which httpUrl() answers. These are
 * globals, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Http_url_config.h"
#include "Settings.h"
#include "config_extend.h"
#include "engine/Log.h"
#include "game.h"

namespace {

class HttpUrlConfigTest : public ::testing::Test {
protected:
    HttpUrlConfigTest() { resetHttpUrls(); }
    ~HttpUrlConfigTest() override {
        resetHttpUrls();
        Settings::reset();
        resetGame();
        // The capture may still point at a string local to the test body, which no longer exists
        // here; clearing it stops later log lines from being written there.
        engine::log::setCapture(nullptr);
    }
};

// Equal sizes plus each development key being found in the other set together mean identical keys;
// either check alone would let a swapped key through.
TEST_F(HttpUrlConfigTest, EveryEnvironmentHasTheSameKeysOnItsOwnHost) {
    ASSERT_TRUE(loadHttpUrls());
    ASSERT_EQ(HTTP_ALL_URLS.size(), 3u);
    const HttpUrlSet& development = HTTP_ALL_URLS.at("n");
    // A fixed count, so adding or removing an endpoint means changing this number as well.
    EXPECT_EQ(development.size(), 37u);
    for (const char* letter : {"w", "t"}) {
        SCOPED_TRACE(letter);
        const HttpUrlSet& set = HTTP_ALL_URLS.at(letter);
        ASSERT_EQ(set.size(), development.size());
        for (const auto& [key, url] : development) EXPECT_EQ(set.count(key), 1u) << key;
    }

    struct Case {
        const char* key;
        const char* url;
    };
    // One host answers on several ports, while IP_URL has a host of its own and no port.
    // FRIEND_URL and IP_URL end in "=" and need a value appended.
    const std::vector<Case> cases = {
        {"AVATAR_URL", "http://127.0.0.1:9101/work/"},
        {"ERROR_URL", "http://127.0.0.1:9101/Logs/geterrlog.php"},
        {"LOG_URL", "http://127.0.0.1:9102/index.php?m=Gamelog&a=record"},
        {"KEFU_URL", "http://127.0.0.1:9102/index.php?m=Usersperk&a=myrecord"},
        {"PAYMENT_URL", "http://127.0.0.1:9102/index.php?m=Pay&a=payment_api"},
        {"BROADCAST_URL", "http://127.0.0.1:9103/index.php?m=Show&a=laba"},
        {"GAME_CONFIG_URL", "http://127.0.0.1:9103/configtxt/start.txt"},
        {"FRIEND_URL", "http://127.0.0.1:9103/index.php?m=Show&a=friend&uid="},
        {"IP_URL", "http://127.0.0.1/service/getIpInfo.php?ip="},
    };
    for (const Case& c : cases) EXPECT_EQ(development.at(c.key), c.url) << c.key;
}

TEST_F(HttpUrlConfigTest, HostsAreSettings) {
    Settings::setObject({{"HTTP_HOST_W", "api.operator.test"}, {"IP_LOOKUP_HOST_W", "ip.operator.test"},
                         {"HTTP_HOST_N", "10.1.2.3"}});
    ASSERT_TRUE(loadHttpUrls());
    EXPECT_EQ(HTTP_ALL_URLS.at("w").at("LOGIN_URL"), "http://api.operator.test:9103/index.php?m=Userlogin");
    EXPECT_EQ(HTTP_ALL_URLS.at("w").at("IP_URL"), "http://ip.operator.test/service/getIpInfo.php?ip=");
    EXPECT_EQ(HTTP_ALL_URLS.at("n").at("RAND_URL"), "http://10.1.2.3:9102/Pay/paihang.php");
    EXPECT_EQ(BASE_URL_PRODUCTION(), "http://api.operator.test");
    EXPECT_EQ(BASE_URL_DEVELOPMENT(), "http://10.1.2.3");

    // A host given with its scheme keeps it: the operator's machines may speak TLS.
    Settings::setObject({{"HTTP_HOST_W", "https://api.operator.test/"}, {"IP_LOOKUP_HOST_W", "https://ip.operator.test"},
                         {"HTTP_HOST_VERIFY", "https://verify.operator.test"}, {"HTTP_HOST_N", "http://10.1.2.3"}});
    // Loading again rebuilds the sets from the new settings. The trailing slash of HTTP_HOST_W has
    // to go, or the port would end up behind it.
    ASSERT_TRUE(loadHttpUrls());
    EXPECT_EQ(HTTP_ALL_URLS.at("w").at("PAYMENT_URL"), "https://api.operator.test:9102/index.php?m=Pay&a=payment_api");
    EXPECT_EQ(HTTP_ALL_URLS.at("w").at("IP_URL"), "https://ip.operator.test/service/getIpInfo.php?ip=");
    EXPECT_EQ(HTTP_ALL_URLS.at("n").at("RAND_URL"), "http://10.1.2.3:9102/Pay/paihang.php");
    EXPECT_EQ(BASE_URL_PRODUCTION(), "https://api.operator.test");
    EXPECT_EQ(BASE_URL_VERIFY(), "https://verify.operator.test");
}

TEST_F(HttpUrlConfigTest, SetsOfUnequalSizeStopTheStartUp) {
    std::string log;
    engine::log::setCapture(&log);
    ASSERT_TRUE(loadHttpUrls());
    // Leaves this set one key short of the others, which is enough to fail the size comparison.
    HTTP_ALL_URLS.at("w").erase("NOTICE_URL");
    EXPECT_FALSE(checkHttpUrlSets(HTTP_ALL_URLS));
    EXPECT_NE(log.find("HTTP_ALL_URLS CONFIG ERROR"), std::string::npos);
    // Refused although set "n" itself is untouched: one uneven set blocks selection of the others,
    // and HTTP_URL_CONFIG stays empty.
    EXPECT_FALSE(selectHttpUrls("n"));
    EXPECT_TRUE(HTTP_URL_CONFIG.empty());
}

TEST_F(HttpUrlConfigTest, SelectionPicksTheSetAndLeavesTheGameServerHostAlone) {
    resetGame();
    ASSERT_TRUE(game.hooks.selectHttpUrls) << "game selects its endpoint set through this module";
    game.serverHosts = CONFIG_URL.at("w");

    // An empty letter falls back to set "w". The test has not called loadHttpUrls() before this.
    ASSERT_TRUE(game.hooks.selectHttpUrls(""));
    EXPECT_EQ(HTTP_URL_CONFIG, makeHttpUrlSet("w"));
    ASSERT_TRUE(selectHttpUrls("t"));  // the splash's environment switch
    EXPECT_EQ(HTTP_URL_CONFIG, makeHttpUrlSet("t"));
    EXPECT_EQ(httpUrl("TASK_URL"), makeHttpUrlSet("t").at("TASK_URL"));
    // CONFIG_URL and game.serverHosts are separate from the endpoint sets, so switching to "t"
    // must leave the host chosen above in place.
    EXPECT_EQ(game.serverHosts.LOGIN_URL, CONFIG_URL.at("w").LOGIN_URL);

    EXPECT_FALSE(selectHttpUrls("x"));
    EXPECT_EQ(HTTP_URL_CONFIG, makeHttpUrlSet("t")) << "an unknown letter changes nothing";
    // An unknown key yields an empty string and no exception, unlike at() on the set.
    EXPECT_EQ(httpUrl("NO_SUCH_URL"), "");
}

}  // namespace
