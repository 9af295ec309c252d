/*
 * Checks the pullba messages of Net from both ends: the bytes a request puts on the wire, and what
 * a reply does to callbacks and toasts. A request stores its callback in the slot for its kind
 * (begin, swap or end), and the reply to that kind empties the slot. The tests either let scripted
 * replies play a whole game or hand single reply frames to the client. They connect first, then
 * read the outcome from the recorded calls and the toasts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "config.h"
#include "game.h"
#include "net/ErrorText.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "support/NetFixture.h"
#include "support/NetPump.h"
#include "support/SceneQuery.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/PullbaScript.h"

namespace slot = test_support::pullba_script;
using nlohmann::json;
using test_support::TestGameServer;

namespace {

class NetPullbaTest : public test_support::NetFixture {
protected:
    // The callback writes to calls through the captured this, so it must not be invoked once the
    // fixture is gone.
    NetPullba::PullbaCallback recorder() {
        return [this](int result, const json& record) { calls.emplace_back(result, record); };
    }

    std::vector<std::pair<int, json>> calls;
};

TEST_F(NetPullbaTest, RequestsSendTheirFieldsByteForByte) {
    connect();
    struct Case {
        const char* what;
        // The stake goes out as four bytes, lowest first: 5000 is 0x1388, hence 0x88, 0x13, 0, 0.
        // The card index takes a single byte.
        std::function<void()> send;
        int id;
        Bytes body;
    } cases[] = {
        {"begin, stake 5000", [] { Net.reqPullbaBegin(nullptr, 5000); }, NET_CONFIG::MSG_REQ_LOTTERY_BEGIN,
         {0x88, 0x13, 0, 0}},
        {"begin at the i32 limit", [] { Net.reqPullbaBegin(nullptr, 2147483647); }, NET_CONFIG::MSG_REQ_LOTTERY_BEGIN,
         {0xFF, 0xFF, 0xFF, 0x7F}},
        {"swap card 3", [] { Net.reqPullbaSwap(nullptr, 3); }, NET_CONFIG::MSG_REQ_LOTTERY_SWAP, {3}},
        {"end", [] { Net.reqPullbaEnd(nullptr); }, NET_CONFIG::MSG_REQ_LOTTERY_END, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(requestBody(c.send, c.id), c.body);
    }
}

TEST_F(NetPullbaTest, AStakeOrIndexThatDoesNotFitIsRefusedUnsent) {
    connect();
    int kept = 0;
    // These two must survive the refusals below. A refused request that still stored its nullptr
    // would leave an empty std::function, and calling that throws instead of raising kept to 2.
    Net.pullbaBeginCb = [&](int, const json&) { ++kept; };
    Net.pullbaSwapCb = [&](int, const json&) { ++kept; };
    // 3000000000 is above the i32 maximum of 2147483647, -2147483649 is one below the minimum, and
    // 256 and -1 lie just outside the 0 to 255 of a byte.
    EXPECT_FALSE(Net.reqPullbaBegin(nullptr, 3'000'000'000LL));
    EXPECT_FALSE(Net.reqPullbaBegin(nullptr, -2147483649LL));
    EXPECT_FALSE(Net.reqPullbaSwap(nullptr, 256));
    EXPECT_FALSE(Net.reqPullbaSwap(nullptr, -1));
    Net.pullbaBeginCb(1, json());
    Net.pullbaSwapCb(1, json());
    EXPECT_EQ(kept, 2);
    // The end request is sent after the refused ones, so once it has arrived, a total of one
    // request shows that nothing went out before it.
    Net.reqPullbaEnd(nullptr);
    ASSERT_TRUE(pumpUntil([&] { return server.count(NET_CONFIG::MSG_REQ_LOTTERY_END) == 1; }));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(NetPullbaTest, AGameOfBeginSwapAndEndHandsTheRecordsToTheScreen) {
    auto machine = slot::installReplies(server);
    // Ace of suit 1, king of suit 2, queen of suit 4; the swap draws the 5 of suit 3.
    machine->deck = {0x01, 0x1D, 0x3C, 0x25};
    machine->luckyColour = 3;
    machine->type = 10;  // client hand type 6
    machine->winVm = 12000;
    machine->ledger->with(test_support::Ledger::kUnsignedUid, [](test_support::Account& a) { a.gold = 100000; });
    connect();

    ASSERT_TRUE(Net.reqPullbaBegin(recorder(), 5000));
    ASSERT_TRUE(pumpUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls[0].first, 1);
    // A card byte holds the rank in its low four bits and the suit, counted from zero, above them:
    // 0x1D gives {13, 2} and 0x3C gives {12, 4}.
    EXPECT_EQ(calls[0].second, (json{{"cards", {1, 0x1D, 0x3C}},
                                     {"cardvaule", {{1, 1}, {13, 2}, {12, 4}}},
                                     {"color", 3},
                                     {"slotLuckColor", 3},
                                     {"type", 10},
                                     {"cardtype", 6},
                                     {"winVm", 12000}}));
    EXPECT_FALSE(Net.pullbaBeginCb);

    ASSERT_TRUE(Net.reqPullbaSwap(recorder(), 2));
    ASSERT_TRUE(pumpUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls[1].second, (json{{"card", 0x25}, {"value", {5, 3}}, {"index", 2}, {"type", 10}, {"cardtype", 6},
                                     {"winVm", 12000}}));
    EXPECT_FALSE(Net.pullbaSwapCb);

    Net.reqPullbaEnd(recorder());
    ASSERT_TRUE(pumpUntil([&] { return calls.size() == 3; }));
    // The account ends at 99500, with the win added after both costs are taken.
    EXPECT_EQ(calls[2].second, (json{{"cardType", 10}, {"winVm", 12000}, {"vm", 100000 - 5000 - 7500 + 12000}}));  // the first swap costs 1.5 stakes
    EXPECT_FALSE(Net.pullbaEndCb);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(NetPullbaTest, TheSwapRecordNamesTheIndexTheServerSentAndEveryHandTypeMapsToItsClientType) {
    connect();
    Net.reqPullbaSwap(recorder(), 1);
    // The request asked for index 1 and the reply says 3, so the record shows which of the two it
    // uses.
    deliverAndSettle(NET_CONFIG::MSG_RESP_LOTTERY_SWAP, slot::swapBody(0x02, 3, 5, 0));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].second["index"], 3);

    // Server type t is found at t - 1: type 10 reads clientTypes[9], which is 6.
    const int clientTypes[] = {0, 3, 5, 4, 7, 8, 0, 0, 0, 6, 1, 2, 9};
    for (int type = 1; type <= 13; ++type) {
        SCOPED_TRACE(type);
        Net.reqPullbaSwap(recorder(), 1);
        deliverAndSettle(NET_CONFIG::MSG_RESP_LOTTERY_SWAP, slot::swapBody(0x02, 1, static_cast<std::uint8_t>(type), 0));
        EXPECT_EQ(calls.back().second["cardtype"], clientTypes[type - 1]);
    }
    // A type outside the table has no client type.
    Net.reqPullbaSwap(recorder(), 1);
    deliverAndSettle(NET_CONFIG::MSG_RESP_LOTTERY_SWAP, slot::swapBody(0x02, 1, 14, 0));
    EXPECT_TRUE(calls.back().second["cardtype"].is_null());
}

TEST_F(NetPullbaTest, RefusalsToastAndARefusedBeginOrSwapReachesItsCallback) {
    connect();
    const std::string shortOfGold(*ERROR_MSG.find(8));
    ASSERT_EQ(shortOfGold, "金币不足");
    struct Case {
        const char* what;
        int id;
        std::uint8_t result;
        std::string toast;
        bool called;
    } cases[] = {
        {"begin 0", NET_CONFIG::MSG_RESP_LOTTERY_BEGIN, 0, NetPullba::BEGIN_FAILED_TEXT, true},
        {"begin 8", NET_CONFIG::MSG_RESP_LOTTERY_BEGIN, 8, shortOfGold, true},
        {"swap 0", NET_CONFIG::MSG_RESP_LOTTERY_SWAP, 0, NetPullba::SWAP_FAILED_TEXT, true},
        {"swap 8", NET_CONFIG::MSG_RESP_LOTTERY_SWAP, 8, shortOfGold, true},
        {"end 60", NET_CONFIG::MSG_RESP_LOTTERY_END, 60, NetPullba::END_FAILED_TEXT, false},
        {"end 8", NET_CONFIG::MSG_RESP_LOTTERY_END, 8, shortOfGold, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearToasts();
        calls.clear();
        // The three slots are filled whatever the case, so a reply that empties a neighbour's slot
        // is noticed.
        Net.pullbaBeginCb = recorder();
        Net.pullbaSwapCb = recorder();
        Net.pullbaEndCb = recorder();
        deliverAndSettle(c.id, slot::resultBody(c.result));
        EXPECT_EQ(toasts(), std::vector<std::string>{c.toast});
        // A refused end is told by its toast alone: its slot is emptied without a call.
        if (c.called) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0], std::make_pair(int(c.result), json::object()));
        } else {
            EXPECT_TRUE(calls.empty());
        }
        // The reply cleared its own slot only.
        EXPECT_EQ(bool(Net.pullbaBeginCb), c.id != NET_CONFIG::MSG_RESP_LOTTERY_BEGIN);
        EXPECT_EQ(bool(Net.pullbaSwapCb), c.id != NET_CONFIG::MSG_RESP_LOTTERY_SWAP);
        EXPECT_EQ(bool(Net.pullbaEndCb), c.id != NET_CONFIG::MSG_RESP_LOTTERY_END);
    }
}

TEST_F(NetPullbaTest, ALateReplyFindsItsSlotClearedAndCallsNothing) {
    connect();
    Net.reqPullbaBegin(recorder(), 100);
    deliverAndSettle(NET_CONFIG::MSG_RESP_LOTTERY_BEGIN, slot::beginBody({1, 2, 3}, 1, 1, 0));
    ASSERT_EQ(calls.size(), 1u);
    deliverAndSettle(NET_CONFIG::MSG_RESP_LOTTERY_BEGIN, slot::beginBody({1, 2, 3}, 1, 1, 0));
    // Clearing here leaves just the toast of the late refusal in the list checked below. That
    // toast appears although no callback is waiting any more.
    clearToasts();
    deliverAndSettle(NET_CONFIG::MSG_RESP_LOTTERY_BEGIN, slot::resultBody(0));
    deliverAndSettle(NET_CONFIG::MSG_RESP_LOTTERY_END, slot::endBody(1, 2, 3));
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(toasts(), std::vector<std::string>{NetPullba::BEGIN_FAILED_TEXT});
}

TEST_F(NetPullbaTest, TruncatedRepliesFailOnlyTheirOwnFrame) {
    connect();
    struct Case {
        const char* what;
        int id;
        Bytes whole;
    } cases[] = {
        {"begin", NET_CONFIG::MSG_RESP_LOTTERY_BEGIN, slot::beginBody({1, 2, 3}, 1, 2, 300)},
        {"swap", NET_CONFIG::MSG_RESP_LOTTERY_SWAP, slot::swapBody(4, 1, 2, 300)},
        {"end", NET_CONFIG::MSG_RESP_LOTTERY_END, slot::endBody(2, 300, 5000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Net.pullbaBeginCb = recorder();
        Net.pullbaSwapCb = recorder();
        Net.pullbaEndCb = recorder();
        Bytes cut = c.whole;
        // The fields before the last one stay readable, so a handler that reported while still
        // reading would already have called back or toasted.
        cut.pop_back();
        deliverAndSettle(c.id, cut);
        EXPECT_TRUE(calls.empty());
        EXPECT_TRUE(toasts().empty());
    }
}

}  // namespace
