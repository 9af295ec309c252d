/*
 * Builds a fixed cast of made-up players and gives it out as list entries, page records and detail
 * records. friends() and rivals() rebuild the same values on each call, with nothing random, so
 * the three forms agree on uid, nickname and gold without sharing state. player() fills the common
 * fields, the two list functions add presence and tables, and install() puts the results into the
 * reply state and the player records.
 */
#include "sim/scripts/FriendShowcase.h"

#include <string>

namespace test_support::friend_showcase {

namespace {

using friend_script::FullFriend;

// friends() indexes this up to 18, so it must keep at least as many names as that loop has rounds.
constexpr const char* kNames[] = {"阿强", "小美", "老王", "大刘", "阿花", "小李", "胖虎", "静香", "大雄", "小夫",
                                  "阿杰", "小雪", "老张", "阿明", "小芳", "大鹏", "小红", "阿龙", "小燕"};
constexpr const char* kSigns[] = {"今天手气不错", "", "一起玩牌吧", "0", "金花走起"};

FullFriend player(std::int32_t uid, const std::string& nickname, int i) {
    FullFriend f;
    f.uid = uid;
    f.nickname = nickname;
    f.avatar = "0";
    f.gender = static_cast<std::uint8_t>(i % 2);
    // Gold grows with the index: 20,000 for i = 0 and 686,000 for i = 18.
    f.vm = 20'000 + static_cast<std::uint64_t>(i) * 37'000;
    f.descr = kSigns[i % 5];
    return f;
}

user_detail_script::UserDetail detailOf(const FullFriend& f) {
    user_detail_script::UserDetail d;
    d.uid = static_cast<std::uint32_t>(f.uid);
    d.nickname = f.nickname;
    d.gender = f.gender;
    d.vm = f.vm;
    d.rm = 5;
    d.charm = 12;
    d.flower = 1;
    d.avatar = f.avatar;
    d.descr = f.descr;
    static const char* const kCities[] = {"广东 深圳", "浙江 杭州", "四川 成都", "湖北 武汉", "江苏 南京"};
    // The city follows from the uid, so a player keeps it between calls: 20000001 % 5 = 1 gives
    // the second one.
    d.address = kCities[static_cast<std::size_t>(f.uid) % 5];
    return d;
}

}  // namespace

std::vector<FullFriend> friends() {
    std::vector<FullFriend> out;
    for (int i = 0; i < 19; ++i) {
        FullFriend f = player(20000001 + i, kNames[i], i);
        // Every third online friend sits at the dealing table; a third of the list is offline.
        f.online = i % 3 == 2 ? 0 : 1;
        // Index 0 sits at the table, 1 is online without one, 2 is offline, and so on: 7 sit, 6
        // are merely online, 6 are offline.
        f.tableId = f.online && i % 3 == 0 ? kTableId : 0;
        f.roomId = f.tableId ? 1 : 0;
        out.push_back(f);
    }
    return out;
}

std::vector<FullFriend> rivals() {
    std::vector<FullFriend> out;
    const char* names[] = {"赌神", "牌王", "金花大师", "豹子哥", "顺子姐", "庄家克星"};
    for (int i = 0; i < 6; ++i) {
        FullFriend f = player(20000201 + i, names[i], i);
        // Falls from 150,000 to 50,000 over the six rivals. The subtraction is unsigned and would
        // wrap from i = 8 on, so a longer list needs a smaller step.
        f.vm = 150'000 - static_cast<std::uint64_t>(i) * 20'000;  // what the player lost to them
        f.online = i % 2 == 0 ? 1 : 0;
        f.tableId = i == 0 ? kTableId : 0;
        f.roomId = f.tableId ? 1 : 0;
        out.push_back(f);
    }
    return out;
}

std::vector<friend_script::OnlineFriend> onlineEntries() {
    std::vector<friend_script::OnlineFriend> out;
    int i = 0;
    for (const FullFriend& f : friends()) {
        // The message count depends on the position in the list: the second friend, 20000002, has
        // 2 and the others 0.
        out.push_back({.uid = f.uid,
                       .nickname = f.nickname,
                       .tableId = f.tableId,
                       .online = f.online,
                       .msgCount = static_cast<std::uint8_t>(i == 1 ? 2 : 0)});
        ++i;
    }
    return out;
}

nlohmann::json pageRecords() {
    nlohmann::json out = nlohmann::json::array();
    for (const FullFriend& f : friends())
        out.push_back({{"uid", f.uid}, {"nickname", f.nickname}, {"avatar", f.avatar}, {"gender", f.gender},
                       {"descr", f.descr}, {"vm", f.vm}});
    return out;
}

// Replaces both lists whole, but adds to the player records, overwriting those with the same uid.
// The uid ranges of friends, rivals and the stranger do not overlap, so none of them hides
// another.
void install(friend_script::State& friendState, user_detail_script::Players& players) {
    friendState.online = onlineEntries();
    friendState.rivals = rivals();
    for (const FullFriend& f : friends()) players[f.uid] = detailOf(f);
    for (const FullFriend& f : rivals()) players[f.uid] = detailOf(f);
    players[kStranger] = detailOf(player(kStranger, "路过的玩家", 3));
}

}  // namespace test_support::friend_showcase
