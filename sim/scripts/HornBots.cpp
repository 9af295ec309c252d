/*
 * Produces the horns of a small fixed set of bots and the player cards that go with them. Both
 * functions derive the uid from kFirstUid and the bot's index, so the sender of a horn can be
 * looked up among the cards.
 */
#include "sim/scripts/HornBots.h"

namespace test_support::horn_bots {

namespace {

const char* const kTexts[kCount] = {"有人一起玩摇摇乐吗", "刚摇出一个豹子！", "今晚八点比赛，大家一起来"};

const char* const kNames[kCount] = {"好运来", "豹子王", "金牌老炮"};
const char* const kCities[kCount] = {"福建 厦门", "山东 青岛", "河南 郑州"};

std::string nickname(int bot) { return kNames[bot]; }

}  // namespace

// count must not be negative, as the remainder indexes the tables. Count 4 gives bot 1: type 3,
// uid 90002.
chat_script::Broadcast horn(int count) {
    const int bot = count % kCount;
    return {.type = static_cast<std::uint8_t>(2 + bot), .nickname = nickname(bot), .msg = kTexts[bot],
            .uid = kFirstUid + bot};
}

void addCards(user_detail_script::Players& players) {
    for (int bot = 0; bot < kCount; ++bot) {
        user_detail_script::UserDetail d;
        d.uid = static_cast<std::uint32_t>(kFirstUid + bot);
        d.nickname = nickname(bot);
        d.gender = static_cast<std::uint8_t>(bot % 2);
        d.vipType = static_cast<std::uint8_t>(bot + 1);
        // 1, 2 and 3 million gold.
        d.vm = 1'000'000u * static_cast<std::uint64_t>(bot + 1);
        d.rm = 20;
        d.wonCount = 120 + bot;
        d.lostCount = 80;
        d.address = kCities[bot];
        d.descr = "我爱发大喇叭";
        players[d.uid] = d;
    }
}

}  // namespace test_support::horn_bots
