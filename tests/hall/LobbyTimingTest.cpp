// How long the lobby takes: building the layer with eight rooms plus its first frame, and an
// idle frame of the built lobby, each as the median of several runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "hall/HallFixture.h"

namespace {

using namespace hall_test;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class LobbyTimingTest : public HallFixture {};

TEST_F(LobbyTimingTest, BuildingTheLobbyWithEightRoomsAndItsFirstFrameTakesUnderFifteenMilliseconds) {
#ifdef CLIENT_SANITIZED
    GTEST_SKIP() << "timings are not measured in a sanitizer build";
#endif
    switches({"FRIENDS_FLAG", "RANKING_FLAG", "MORE_BUTTONS_FLAG", "ACTIVITY_FLAG", "FIRST_PAY"});
    game.switch_ = {{"slot", true}};
    game.rooms[8] = {{"tableLevel", 8}, {"tableType", 0}, {"guo_di", 100000}, {"lowerLimit", 20000000}};
    game.roomsIndex->push_back(8);
    enterLobby();  // the first build of the process loads fonts and images
    std::vector<double> builds;
    for (int run = 0; run < 9; ++run) {
        const auto start = Clock::now();
        enterLobby();
        builds.push_back(millisSince(start));
        ASSERT_EQ(dynamic_cast<LayerHall&>(*game.curLayer).roomButtons.size(), 8u);
    }
    EXPECT_LT(median(builds), 15.0);

    std::vector<double> idle;
    for (int run = 0; run < 31; ++run) {
        const auto start = Clock::now();
        clock.advance(1.0 / 30);
        idle.push_back(millisSince(start));
    }
    EXPECT_LT(median(idle), 1.0);
}

}  // namespace
