// How long a rank tab of 100 rows takes: building the screen from the cached list plus its
// first frame, as the median of several runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "Http_url_config.h"
#include "hall/HallFixture.h"
#include "hall/LayerRank.h"
#include "sim/operator/LobbyHttp.h"

namespace {

using namespace hall_test;
using Clock = std::chrono::steady_clock;

class RankTimingTest : public HallFixture {};

TEST_F(RankTimingTest, ARankTabOfAHundredRowsAndItsFirstFrameTakeUnderThirtyMilliseconds) {
#ifdef CLIENT_SANITIZED
    GTEST_SKIP() << "timings are not measured in a sanitizer build";
#endif
    HTTP_URL_CONFIG.erase("RAND_URL");
    enterLobby();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char day[3];
    std::snprintf(day, sizeof day, "%02d", local.tm_mday);
    game.rank = {{"1", test_support::lobby_http::sampleRows(1, 100)},
                 {"ts1", static_cast<std::int64_t>(now) + 3600},
                 {"day1", day},
                 {"rank1", 0}};
    std::vector<double> runs;
    for (int run = 0; run < 10; ++run) {
        const auto start = Clock::now();
        auto screen = LayerRank::create();
        game.tipLayer->addChild(screen, 99);
        screen->tabs()->setSelectedIndex(1);
        clock.advance(1.0 / 30);
        runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        ASSERT_EQ(screen->rows(2).size(), 100u);
        screen->closeScreen();
    }
    runs.erase(runs.begin());  // the first run of the process loads fonts and images
    std::sort(runs.begin(), runs.end());
    EXPECT_LT(runs[runs.size() / 2], 30.0);
}

}  // namespace
