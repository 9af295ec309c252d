/*
 * Checks the player detail request and its reply from Net.reqUserDetail to the caller's callback,
 * using the connected fixture and a scripted TestGameServer. A uid is validated and sent as four
 * bytes while the callback waits in the single slot Net.userDetailCallback; a readable reply
 * builds a record, refreshes a matching entry in game.friendState, then empties the slot and calls
 * back. The tests follow that slot closely, because a second request, a refusal, a broken reply or
 * a lost connection each treat it differently.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "LanguageConfig.h"
#include "config.h"
#include "game.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "support/NetFixture.h"
#include "support/NetPump.h"
#include "support/SceneQuery.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/UserDetailScript.h"

namespace detail_script = test_support::user_detail_script;
using nlohmann::json;
using test_support::TestGameServer;

namespace {

// Builds the expected request body with the low byte first: 20002 is 0x4E22 and gives 22 4E 00 00.
// The cast to unsigned keeps the shifts well defined for negative values.
Bytes le32(std::int32_t value) {
    Bytes out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
    return out;
}

// A player whose values sit where a reader with a wrong width or sign would fail, and whose texts
// contain line breaks that must be gone from the finished record.
detail_script::UserDetail rival() {
    detail_script::UserDetail d;
    d.uid = 20002;
    d.gender = 1;
    d.vipType = 6;
    d.avatarNumber = 99;
    d.level = 300;
    d.vm = 5'000'000'000ULL;  // past 32 bits
    // Fits 32 bits only when unsigned; read as signed it would come out negative.
    d.rm = 4'000'000'000u;
    d.ticket = 12;
    d.flower = 1;
    d.aggs = 2;
    d.car = 3;
    d.villa = 4;
    d.yacht = 5;
    // Negative, so the field has to be read as signed.
    d.charm = -40;
    d.wonCount = 77;
    d.lostCount = 66;
    // Gives 130207, two decimal digits per card. The record lists them from the lowest pair up: 7,
    // 2, 13.
    d.highcards = 13 * 10000 + 2 * 100 + 7;
    d.avatar = "head_7.png";
    d.nickname = "小\n明";
    d.address = "上海\n浦东";
    d.contact = "qq\n123";
    d.descr = "第一行\n第二行\n";
    return d;
}

class NetUserDetailTest : public test_support::NetFixture {
protected:
    bool showsKey(std::string_view key) const { return shows(std::string(Language::get(key))); }
    // A callback that records (result, list) into `answers`.
    NetUserDetail::UserDetailCallback recorder(std::vector<std::pair<int, json>>& answers) {
        // The vector is captured by reference, so it has to outlive the callback's stay in Net's
        // slot.
        return [&answers](int result, const json& list) { answers.emplace_back(result, list); };
    }
};

// ---------------------------------------------------------------------------------------------
// The request

TEST_F(NetUserDetailTest, RequestCarriesTheUidAsI32WhetherGivenAsNumberOrText) {
    connect();
    // Text may have leading blanks, and a floating value passes when it is whole, as 7.0 does.
    // 2147483647 is the largest uid the signed field can hold.
    struct Case {
        json uid;
        Bytes body;
    } cases[] = {
        {20002, le32(20002)},
        {"20002", le32(20002)},
        {" 31", le32(31)},
        {1, le32(1)},
        {2147483647LL, le32(2147483647)},
        {"2147483647", le32(2147483647)},
        {7.0, le32(7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uid.dump());
        // Requests add up over the loop, so each case waits for the count to pass its own starting
        // value before looking at the latest body.
        const std::size_t before = server.count(NET_CONFIG::MSG_REQ_USER_DETAIL);
        Net.reqUserDetail(c.uid, [](int, const json&) {});
        ASSERT_TRUE(pumpUntil([&] { return server.count(NET_CONFIG::MSG_REQ_USER_DETAIL) > before; }));
        EXPECT_EQ(server.requests().back().body, c.body);
        // No reply is scripted in this test, so the callback stays in the slot until the next
        // request replaces it.
        EXPECT_TRUE(Net.userDetailCallback);
    }
}

TEST_F(NetUserDetailTest, AUidBelowOneNotANumberOrPastTheFieldIsRefusedUnsentWithAToast) {
    connect();
    // Besides zero, negatives and text that is not wholly a number, the list has values that a
    // plain cast would turn into something else: 4294967297 is 2^32 + 1 and would wrap to 1, and
    // 3.5 would be cut to 3. 2147483648 is the first value past the field. Null and an array are
    // refused as well.
    const json refused[] = {0, -5, "0", "-3", "abc", "12ab", "", "   ", 2147483648LL, "2147483648",
                            4294967297ULL, 1e30, 3.5, "3.5", json(), json::array({5})};
    int called = 0;
    for (const json& uid : refused) {
        SCOPED_TRACE(uid.dump());
        Net.reqUserDetail(uid, [&](int, const json&) { ++called; });
        EXPECT_FALSE(Net.userDetailCallback);  // not kept
        frame();
        EXPECT_TRUE(showsKey("ERROR_INPURT_FORMAT"));
    }
    // A valid request behind them is the only one the server sees: nothing was wrapped and sent.
    Net.reqUserDetail(42, [](int, const json&) {});
    ASSERT_TRUE(pumpUntil([&] { return server.count(NET_CONFIG::MSG_REQ_USER_DETAIL) == 1; }));
    // Counts requests of every kind, so a refused uid cannot have gone out under another id
    // either.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests().back().body, le32(42));
    EXPECT_EQ(called, 0);
}

// ---------------------------------------------------------------------------------------------
// The reply

TEST_F(NetUserDetailTest, FoundPlayerReplyFillsTheRecordAndClearsTheSlot) {
    // The server keeps answering from the table returned here, so players can be added or removed
    // after the call.
    auto players = detail_script::installReplies(server);
    (*players)[20002] = rival();
    connect();
    std::vector<std::pair<int, json>> answers;
    Net.reqUserDetail("20002", recorder(answers));
    ASSERT_TRUE(pumpUntil([&] { return !answers.empty(); }));

    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, 1);
    ASSERT_TRUE(answers[0].second.is_array());
    ASSERT_EQ(answers[0].second.size(), 1u);
    // Line breaks are removed from the four texts, and gift gathers flower, aggs, car, villa and
    // yacht in that order, next to the single fields.
    const json expected = {
        {"uid", 20002},        {"gender", 1},           {"vipType", 6},        {"avatar", "head_7.png"},
        {"level", 300},        {"vm", 5'000'000'000ULL}, {"rm", 4'000'000'000u}, {"ticket", 12},
        {"flower", 1},         {"aggs", 2},             {"car", 3},            {"villa", 4},
        {"yacht", 5},          {"charm", -40},          {"wonCount", 77},      {"lostCount", 66},
        {"highcards", {7, 2, 13}}, {"nickname", "小明"}, {"address", "上海浦东"}, {"contact", "qq123"},
        {"descr", "第一行第二行"}, {"gift", {1, 2, 3, 4, 5}},
    };
    EXPECT_EQ(answers[0].second[0], expected);
    EXPECT_FALSE(Net.userDetailCallback);
}

TEST_F(NetUserDetailTest, RefusalToastsAndStillAnswersWithAnEmptyRecord) {
    auto players = detail_script::installReplies(server);  // knows nobody
    connect();
    std::vector<std::pair<int, json>> answers;
    Net.reqUserDetail(30003, recorder(answers));
    ASSERT_TRUE(pumpUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].first, 0);
    // The list still holds one element, an empty object, so a callback may look at list[0] after a
    // refusal but must not expect any field in it.
    EXPECT_EQ(answers[0].second, json::array({json::object()}));
    EXPECT_FALSE(Net.userDetailCallback);
    frame();
    EXPECT_TRUE(showsKey("NOT_THIS_PLAYERID"));
}

TEST_F(NetUserDetailTest, ASecondRequestReplacesTheWaitingCallbackAndTheSecondReplyFindsNone) {
    connect();
    // With the slot empty, the second reply reaches no callback. This friend entry gives it a
    // visible effect the test can wait for.
    game.friendState = {{"20002", {{"uid", 20002}, {"nickname", "old"}}}};
    std::vector<std::pair<int, json>> first, second;
    Net.reqUserDetail(20002, recorder(first));
    Net.reqUserDetail(20002, recorder(second));
    ASSERT_TRUE(pumpUntil([&] { return server.count(NET_CONFIG::MSG_REQ_USER_DETAIL) == 2; }));

    // Sent by hand, since no replies are installed: the test decides when each one arrives, after
    // both requests are in.
    server.send(NET_CONFIG::MSG_RESP_USER_DETAIL, detail_script::userDetailBody(rival()));
    ASSERT_TRUE(pumpUntil([&] { return !second.empty(); }));
    detail_script::UserDetail renamed = rival();
    renamed.nickname = "newer";
    server.send(NET_CONFIG::MSG_RESP_USER_DETAIL, detail_script::userDetailBody(renamed));
    // The friend record shows the second reply was handled.
    ASSERT_TRUE(pumpUntil([&] { return game.friendState["20002"]["nickname"] == "newer"; }));
    // The replaced callback is dropped without being told, so a caller cannot count on an answer
    // once another request has been made.
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second.size(), 1u);
}

TEST_F(NetUserDetailTest, DetailOfAFriendRefreshesOnlyTheFieldsTheFriendRecordHas) {
    auto players = detail_script::installReplies(server);
    (*players)[20002] = rival();
    connect();
    const json other = {{"uid", 20003}, {"nickname", "someone"}, {"vm", 1}};
    // The entry holds only some of the reply's fields, plus online and tableId, which the reply
    // does not have. The former must be updated, the latter kept, and fields such as level must
    // not be added.
    game.friendState = {
        {"20002",
         {{"uid", 20002}, {"nickname", "old"}, {"avatar", "head_1.png"}, {"vm", 10}, {"descr", "old sign"},
          {"online", 1}, {"tableId", 8}}},
        {"20003", other},
    };
    bool answered = false;
    Net.reqUserDetail(20002, [&](int, const json&) { answered = true; });
    ASSERT_TRUE(pumpUntil([&] { return answered; }));
    const json expected = {{"uid", 20002}, {"nickname", "小明"}, {"avatar", "head_7.png"}, {"vm", 5'000'000'000ULL},
                           {"descr", "第一行第二行"}, {"online", 1}, {"tableId", 8}};
    EXPECT_EQ(game.friendState["20002"], expected);
    EXPECT_EQ(game.friendState["20003"], other);

    // A refusal carries no record: no friend changes.
    answered = false;
    // An empty table makes the server refuse the same uid that it knew a moment ago.
    players->clear();
    Net.reqUserDetail(20002, [&](int, const json&) { answered = true; });
    ASSERT_TRUE(pumpUntil([&] { return answered; }));
    EXPECT_EQ(game.friendState["20002"], expected);
}

TEST_F(NetUserDetailTest, ATruncatedReplyFailsThatFrameOnlyAndTheCallbackWaitsForTheNext) {
    connect();
    std::vector<std::pair<int, json>> answers;
    Net.reqUserDetail(20002, recorder(answers));
    Bytes whole = detail_script::userDetailBody(rival());
    // The signature is the last field, so everything before it still reads well. The failure comes
    // at the very end, and by then neither the slot nor the callback may have been touched.
    Bytes cut(whole.begin(), whole.end() - 3);  // the signature runs past the end
    server.send(NET_CONFIG::MSG_RESP_USER_DETAIL, cut);
    server.send(NET_CONFIG::MSG_RESP_USER_DETAIL, whole);
    ASSERT_TRUE(pumpUntil([&] { return !answers.empty(); }));
    // One answer from two replies: the cut one neither called back nor used up the waiting
    // callback.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].second[0]["descr"], "第一行第二行");
}

TEST_F(NetUserDetailTest, ARequestWhileDisconnectedIsDroppedAndItsCallbackAnsweredByTheNextReply) {
    std::vector<std::pair<int, json>> answers;
    // The uid is valid, so the callback is stored although nothing can be sent; a refused uid, by
    // contrast, leaves the slot empty.
    Net.reqUserDetail(20002, recorder(answers));
    EXPECT_TRUE(Net.userDetailCallback);
    connect();
    // The callback receives the server's result code as it is, 2 here, and not merely a zero for
    // failure.
    server.send(NET_CONFIG::MSG_RESP_USER_DETAIL, detail_script::refusedBody(2));
    ASSERT_TRUE(pumpUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].first, 2);
    // Connecting later does not send the dropped request, so the reply above answers a callback
    // whose request never reached the server.
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_USER_DETAIL), 0u);
}

}  // namespace
