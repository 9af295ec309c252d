/*
 * Runs the client's transfer, lucky-draw, wealth, VIP and broadcast code against a test game
 * server and a test HTTP server. NetNoticeTest points the noticeHooks at vectors, so redraws,
 * dialogs and queued broadcasts become data to compare, while game.player holds the balances that
 * replies change. A test sends a request or pushes a reply frame, then pumps until an effect
 * shows; a frame with no visible effect gets a second one behind it as a marker. BroadcastPollTest
 * adds an HTTP route and moves a test clock through the poll intervals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Http_url_config.h"
#include "config.h"
#include "engine/FileUtils.h"
#include "engine/ScratchFolder.h"
#include "game.h"
#include "libs/GameState.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "support/NetFixture.h"
#include "support/NetPump.h"
#include "support/SceneQuery.h"
#include "sim/TestGameServer.h"
#include "sim/TestHttpServer.h"
#include "hall/SceneHall.h"
#include "login/SceneLogin.h"
#include "sim/scripts/LoginScript.h"
#include "sim/scripts/NoticeScript.h"
#include "tq_framework/net/HTTP.h"

namespace notice = test_support::notice_script;
using nlohmann::json;
using test_support::TestGameServer;

namespace {

// Puts the lowest byte first whatever the host's byte order. The value is widened to 64 bits
// before shifting, so a negative one is sign-extended and its low sizeof(T) bytes are kept. 20002
// as an i32 is 0x4E22 and gives 22 4E 00 00.
template <typename T>
Bytes le(T value) {
    Bytes out;
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
    return out;
}
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::string storePath() { return engine::FileUtils::shared().writablePath() + NetNotice::BROADCAST_STORE_FILE; }

class NetNoticeTest : public test_support::NetFixture {
protected:
    NetNoticeTest() {
        tq::HTTP::reset();
        Net.noticeHooks.updateMyInfo = [this](bool refresh) { refreshes.push_back(refresh); };
        Net.noticeHooks.showVipDialog = [this](const std::string& text) { vipDialogs.push_back(text); };
        Net.noticeHooks.onBroadcast = [this](const json& record, bool front) {
            queued.push_back((front ? "front " : "back ") + record.value("msg", std::string()));
        };
        // The sums expected below start from these figures: 3 draws plus 2 give 5, 2 tickets plus
        // 5 give 7, and a total pay of 1000 plus 6000 gives 7000.
        game.uid = 10001;
        game.player = {{"uid", 10001}, {"vm", 5}, {"rm", 1}, {"ticket", 2}, {"lotterydrownum", 3}, {"vipType", 0},
                       {"totalPay", 1000}, {"wonCount", 0}, {"lostCount", 0}};
    }
    ~NetNoticeTest() override { tq::HTTP::reset(); }

    // Sends a notice that leaves no mark of its own, then an empty transfer-record reply
    // behind it, and waits for that reply: the notice has been handled by then.
    void deliverAndSettle(int id, const Bytes& body) {
        // Frames are handled in the order they were sent, which makes the second reply proof that
        // the first is done. This takes over the transfer-record slot, so a test must not have its
        // own record callback waiting when it calls here.
        bool settled = false;
        Net.reqTransferGoldRecord = [&](const json&) { settled = true; };
        server.send(static_cast<std::uint16_t>(id), body);
        deliver(NET_CONFIG::MSG_RSP_TRANSFER_GOLD_RECORD, notice::transferRecordsBody({}), [&] { return settled; });
    }
    test_support::ScopedWritableFolder folder;  // the broadcast cache file is the run's own
    std::vector<bool> refreshes;
    std::vector<std::string> vipDialogs;
    std::vector<std::string> queued;
};

// ---------------------------------------------------------------------------------------------
// Requests and replies over the wire

TEST_F(NetNoticeTest, RequestsCarryTheirFieldsByteForByte) {
    connect();
    struct Case {
        const char* what;
        std::function<void()> send;
        int id;
        Bytes body;
    } cases[] = {
        {"transfer", [] { Net.reqTransferGold([] {}, 50'000'000, 20002); }, NET_CONFIG::MSG_REQ_TRANSFER_GOLD,
         cat({le<std::int32_t>(50'000'000), le<std::int32_t>(20002)})},
        {"transfer records", [] { Net.rsqTransferGoldRecord([](const json&) {}); },
         NET_CONFIG::MSG_REQ_TRANSFER_GOLD_RECORD, {}},
        {"lucky draw", [] { Net.lotterydraw(1, 10, 3, nullptr); }, NET_CONFIG::MSG_REQ_LOTTERY_DRAW, {1, 10, 3}},
        {"wealth refresh", [] { Net.updateUserGold(); }, NET_CONFIG::MSG_REQ_UPDATE_WEALTH, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(requestBody(c.send, c.id), c.body);
    }

    // An amount past the i32 field is refused before sending, never wrapped.
    const std::size_t transfers = server.count(NET_CONFIG::MSG_REQ_TRANSFER_GOLD);
    // 3,000,000,000 is above the i32 limit of 2,147,483,647. A request that is not sent cannot be
    // waited for, so a wealth refresh goes out behind it. The table above sent the first refresh;
    // once the second has arrived, a transfer sent before it would have been counted too.
    Net.reqTransferGold([] {}, 3'000'000'000LL, 20002);
    Net.updateUserGold();
    ASSERT_TRUE(pumpUntil([&] { return server.count(NET_CONFIG::MSG_REQ_UPDATE_WEALTH) == 2; }));
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_TRANSFER_GOLD), transfers);
}

TEST_F(NetNoticeTest, TransferUpdatesGoldAndRunsItsCallbackOnceWhileARefusalKeepsIt) {
    auto bank = notice::installReplies(server);
    bank->ledger->with(test_support::Ledger::kUnsignedUid, [](test_support::Account& a) { a.gold = 9'007'199'254'740'993ULL; });  // exact past 2^53
    connect();

    int done = 0;
    Net.reqTransferGold([&] { ++done; }, 300'000, 20002);
    ASSERT_TRUE(pumpUntil([&] { return done == 1; }));
    EXPECT_EQ(game.player["vm"].get<std::uint64_t>(), 9'007'199'254'740'993ULL - 300'000);
    EXPECT_FALSE(Net.reqTrans);
    ASSERT_EQ(bank->transferRequests.size(), 1u);
    EXPECT_EQ(bank->transferRequests[0].receivingUid, 20002);

    // Refusals: a known code names its reason, an unknown one falls back; the callback stays.
    for (auto [code, text] : {std::pair<std::uint8_t, const char*>{2, "金币不够"}, {99, "转账失败"}}) {
        // Code 2 has a text of its own and 99 has none, so it gets the general failure text. Each
        // call puts a fresh callback in the slot and the refusal leaves it there unrun, which is
        // why done is still 1 after the loop.
        bank->refuseTransferWith = code;
        Net.reqTransferGold([&] { ++done; }, 10, 20003);
        ASSERT_TRUE(pumpUntil([&, text = text] { return shows(text); })) << text;
        EXPECT_TRUE(Net.reqTrans);
    }
    EXPECT_EQ(done, 1);

    // The record page gets the accepted transfer; the slot is cleared after the reply.
    json records;
    bool got = false;
    Net.rsqTransferGoldRecord([&](const json& list) { records = list, got = true; });
    ASSERT_TRUE(pumpUntil([&] { return got; }));
    EXPECT_EQ(records, (json::array({{{"touserid", 20002}, {"fromuserid", 0}, {"transfergold", 300'000},
                                      {"time", 1'700'000'000}}})));
    EXPECT_FALSE(Net.reqTransferGoldRecord);

    // The wealth refresh replaces gold, diamonds and tickets and redraws the own info.
    bank->ledger->with(test_support::Ledger::kUnsignedUid, [](test_support::Account& a) { a.diamonds = 40, a.tickets = 7; });
    Net.updateUserGold();
    ASSERT_TRUE(pumpUntil([&] { return !refreshes.empty(); }));
    EXPECT_EQ(game.player["vm"].get<std::uint64_t>(), bank->ledger->get(test_support::Ledger::kUnsignedUid).gold);
    EXPECT_EQ(game.player["rm"], 40);
    EXPECT_EQ(game.player["ticket"], 7);
    // The single entry also shows that the accepted transfer, the refusals and the record reply
    // redrew nothing.
    EXPECT_EQ(refreshes, std::vector<bool>{false});
}

TEST_F(NetNoticeTest, EmptyRecordListStillAnswersTheCallback) {
    auto bank = notice::installReplies(server);  // the replies live as long as their state
    connect();
    // Starting from a string tells an empty list apart from a callback that never ran.
    json records = "unset";
    Net.rsqTransferGoldRecord([&](const json& list) { records = list; });
    ASSERT_TRUE(pumpUntil([&] { return records.is_array(); }));
    EXPECT_TRUE(records.empty());
}

TEST_F(NetNoticeTest, LuckyDrawHandsOnItsValuesOrToastsTheRefusal) {
    connect();
    std::vector<std::string> draws;
    // The replied values are wide on purpose of the check: 4,000,000,000 does not fit a signed
    // 32-bit id and 123,456,789,012 does not fit 32 bits at all, so a narrower read on the way
    // would change the joined text.
    Net.lotterydraw(0, 1, 2, [&](std::uint32_t id, std::int64_t gold, std::uint32_t value, int multiple) {
        draws.push_back(std::to_string(id) + "/" + std::to_string(gold) + "/" + std::to_string(value) + "/" +
                        std::to_string(multiple));
    });
    deliver(NET_CONFIG::MSG_RSP_LOTTERY_DRAW, notice::lotteryAcceptedBody(4000000000u, 123456789012LL, 77, 3),
            [&] { return !draws.empty(); });
    EXPECT_EQ(draws, std::vector<std::string>{"4000000000/123456789012/77/3"});
    EXPECT_FALSE(Net._Lotterydraw);

    deliver(NET_CONFIG::MSG_RSP_LOTTERY_DRAW, notice::lotteryRefusedBody(2), [&] { return shows("抽奖次数不足"); });
    deliver(NET_CONFIG::MSG_RSP_LOTTERY_DRAW, notice::lotteryRefusedBody(50), [&] { return shows("本次抽奖失败"); });
    EXPECT_EQ(draws.size(), 1u);
}

TEST_F(NetNoticeTest, WealthNoticesUpdateThePlayerRecord) {
    connect();
    // A payment result adds draws and tickets and replaces diamonds and gold; nothing redrawn.
    notice::PayFinish pay;
    pay.diamonds = 60;
    pay.gold = 1ULL << 40;
    pay.drawsAdded = 2;
    pay.ticketsAdded = 5;
    // This notice neither toasts nor redraws, so the reply sent behind it is the one thing to wait
    // for.
    deliverAndSettle(NET_CONFIG::MSG_RESP_PAY_FINISH_RESULT, notice::payFinishBody(pay));
    EXPECT_EQ(game.player["rm"], 60);
    EXPECT_EQ(game.player["lotterydrownum"], 5);
    EXPECT_EQ(game.player["ticket"], 2 + 5);
    EXPECT_TRUE(refreshes.empty());

    // A failed payment changes nothing.
    pay.result = 0;
    // The diamonds now differ from the 60 held, so a client that overlooked the failed result
    // would set rm to 1.
    pay.diamonds = 1;
    deliverAndSettle(NET_CONFIG::MSG_RESP_PAY_FINISH_RESULT, notice::payFinishBody(pay));
    EXPECT_EQ(game.player["rm"], 60);

    // A shop purchase replaces the three, redraws and toasts the server's message.
    deliver(NET_CONFIG::MSG_RSP_SELLGOODS_BUY, notice::sellGoodsBody(777, 8, 9, "购买成功"),
            [&] { return shows("购买成功"); });
    EXPECT_EQ(game.player["vm"], 777);
    EXPECT_EQ(game.player["rm"], 8);
    EXPECT_EQ(game.player["ticket"], 9);
    EXPECT_EQ(refreshes, std::vector<bool>{false});

    // Gold from another player: new own gold, a toast naming the sender and the amount.
    deliver(NET_CONFIG::MSG_NOTIFY_TRANSFER_GOLD, notice::transferReceivedBody(20002, 50000, 1234567),
            [&] { return shows("玩家20002向您转账50000金币"); });
    EXPECT_EQ(game.player["vm"], 1234567);
    EXPECT_EQ(refreshes.size(), 2u);

    deliver(NET_CONFIG::MSG_NOTIFY_KICK_GAME, {}, [&] { return shows("您已经被系统踢出游戏"); });
}

TEST_F(NetNoticeTest, SlotSwitchFollowsWhetherTheOwnChannelIsListed) {
    connect();
    struct Case {
        std::vector<std::int32_t> channels;
        bool slot;
    } cases[] = {{{7, GAME_CHANNEL_ID, 9}, false}, {{GAME_CHANNEL_ID + 1}, true}, {{}, true}};
    for (const Case& c : cases) {
        // The switch first gets the opposite of the expected value, so a notice that was ignored
        // fails its row. Being listed turns the slot off; an empty list, like a list of other
        // channels, turns it on.
        game.switch_["slot"] = !c.slot;
        deliverAndSettle(NET_CONFIG::MSG_NOTIFY_SLOT_CONFIG, notice::slotConfigBody(c.channels));
        EXPECT_EQ(game.switch_["slot"], c.slot) << c.channels.size() << " channels";
    }
}

TEST_F(NetNoticeTest, VipChangeAddsPointsByCardOrByValueAndOpensTheNotice) {
    game.svip = json::array({{{"id", 4}, {"names", "月卡"}, {"gold", 30}}});
    connect();

    // Card points: 30 per card, 2 cards -> 60 points, 6000 into the total pay.
    deliver(NET_CONFIG::MSG_NOTIFY_UPDATE_VIP, notice::vipChangeBody(3, 4, 2, 0), [&] { return !vipDialogs.empty(); });
    EXPECT_EQ(game.player["vipType"], 3);
    EXPECT_EQ(game.player["totalPay"], 1000 + 6000);
    EXPECT_EQ(vipDialogs.back(), "获得2张月卡，增加60点VIP积分");
    EXPECT_EQ(refreshes, std::vector<bool>{true});

    // Plain points are shown in hundreds.
    deliver(NET_CONFIG::MSG_NOTIFY_UPDATE_VIP, notice::vipChangeBody(4, 0, 0, 150), [&] { return vipDialogs.size() == 2; });
    // The total is kept in hundredths of a point: the 60 card points went in as 60 * 100 = 6000,
    // while the plain 150 is added as it stands and divided by 100 for the text, giving 1.5.
    EXPECT_EQ(game.player["totalPay"], 7000 + 150);
    EXPECT_EQ(vipDialogs.back(), "增加1.5点VIP积分");

    // A card type the table lacks changes only the level: no dialog, but the bar follows it.
    deliverAndSettle(NET_CONFIG::MSG_NOTIFY_UPDATE_VIP, notice::vipChangeBody(5, 9, 1, 0));
    EXPECT_EQ(game.player["vipType"], 5);
    EXPECT_EQ(game.player["totalPay"], 7150);
    EXPECT_EQ(vipDialogs.size(), 2u);
    EXPECT_EQ(refreshes, (std::vector<bool>{true, true, true}));
}

TEST_F(NetNoticeTest, ATruncatedNoticeIsDroppedAndTheNextOneIsHandled) {
    connect();
    // The body ends after two bytes, before the notice's remaining fields. The slot notice behind
    // it is still handled, so a failed parse costs one frame and not the connection.
    server.send(NET_CONFIG::MSG_NOTIFY_UPDATE_VIP, Bytes{3, 4});
    deliverAndSettle(NET_CONFIG::MSG_NOTIFY_SLOT_CONFIG, notice::slotConfigBody({}));
    EXPECT_TRUE(vipDialogs.empty());
}

// ---------------------------------------------------------------------------------------------
// System broadcasts

class BroadcastPollTest : public NetNoticeTest {
protected:
    // The route hands out whatever nextReply holds, again and again until answer() changes it, and
    // both take replyMutex. The configured URL already has a query, so the poll's ts must join the
    // m and a parameters instead of starting a query of its own.
    BroadcastPollTest() {
        http.route("GET", "/laba", [this](const test_support::RecordedRequest&) {
            std::lock_guard lock(replyMutex);
            return nextReply;
        });
        HTTP_URL_CONFIG = {{"BROADCAST_URL", http.url("/laba?m=Show&a=laba")}};
    }
    void answer(test_support::TestHttpReply reply) {
        std::lock_guard lock(replyMutex);
        nextReply = std::move(reply);
    }
    static test_support::TestHttpReply body(std::string text) { return {200, {}, "text/plain", std::move(text)}; }
    // Waits until the server has `count` polls and the client is done with them.
    void waitForPolls(std::size_t count) {
        // Reaching the count is not enough: the client must also have no active request, or the
        // checks would run before the reply was handled. The further 0.2 seconds give a surplus
        // poll time to show itself before the exact count is compared.
        ASSERT_TRUE(test_support::waitOverHttp(
            clock, [&] { return http.requestCount() >= count && tq::HTTP::client().activeCount() == 0; }));
        test_support::pumpFor(clock, 0.2);
        EXPECT_EQ(http.requestCount(), count);
    }
    // The index counts from zero, and at() throws if that poll never happened. A poll without a ts
    // parameter yields a marker text, so a missing stamp can be compared like any other.
    std::string stamp(std::size_t poll) const {
        const auto requests = http.requests();  // a copy: the loop must not run over a temporary
        for (const auto& [k, v] : requests.at(poll).query)
            if (k == "ts") return v;
        return "(none)";
    }

    test_support::TestHttpServer http;
    std::mutex replyMutex;
    test_support::TestHttpReply nextReply = body("-1");
};

TEST_F(BroadcastPollTest, BroadcastsAreQueuedAtLoadAndThenEveryIntervalForTheirCount) {
    game.displaytime = 5;
    // Both records are queued during the load itself, type 1 at the front and type 2 at the back.
    // Each queueing lowers displaycount, and a record at -1 is spent: A goes 2, 1, 0, -1 for three
    // queueings, B goes 0, -1 for one.
    Net.initBroadcast(json::array({
        {{"content", "A"}, {"type", 2}, {"RGB", "FF8000"}, {"intervaltime", 10}, {"displaytime", 4.6}, {"displaycount", 2}},
        {{"content", "B"}, {"type", 1}, {"RGB", "00ff00"}, {"intervaltime", 3}, {"displaytime", 5}, {"displaycount", 0}},
    }));
    EXPECT_EQ(queued, (std::vector<std::string>{"back A", "front B"}));
    EXPECT_EQ(game.displaytime, 0) << "an urgent broadcast is shown at the next queue tick";
    EXPECT_EQ(Net.broadcastList[0]["color"], json::array({255, 128, 0}));
    EXPECT_EQ(Net.broadcastList[0]["displaytime"], 5);

    // A: more than 8 whole seconds after each queueing, three times in all; B never again.
    std::vector<double> times;
    // Replaced after the load, so times holds the later queueings alone, and entries from here on
    // are the bare text without front or back.
    Net.noticeHooks.onBroadcast = [&](const json& record, bool) {
        times.push_back(clock.now());
        queued.push_back(record["msg"]);
    };
    const double start = clock.now();
    clock.advance(40);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[0] - start, 9, 0.5);
    EXPECT_NEAR(times[1] - start, 18, 0.5);
    EXPECT_EQ(Net.broadcastList[0]["displaycount"], -1);
    EXPECT_EQ(Net.broadcastList[1]["displaycount"], -1);

    // A second load replaces the list; the check timer stays one.
    queued.clear();
    // With a count of 1, C is queued at the load and once more within the 20 seconds, and then it
    // is spent.
    Net.initBroadcast(json::array({{{"content", "C"}, {"type", 2}, {"RGB", "000000"}, {"intervaltime", 5}, {"displaycount", 1}}}));
    clock.advance(20);
    EXPECT_EQ(queued, (std::vector<std::string>{"C", "C"}));
}

TEST_F(BroadcastPollTest, PollStoresTheReplyAndRepollsEveryFiveMinutesReloadingTheCache) {
    answer(body(json{{"ts", 1234},
                     {"msg", json::array({{{"content", "A"}, {"type", 2}, {"RGB", "FFFFFF"}, {"intervaltime", 60},
                                           {"displaytime", 5}, {"displaycount", 1}},
                                          {{"content", "B"}, {"type", 3}, {"RGB", "FFFFFF"}, {"intervaltime", 60},
                                           {"displaytime", 5}, {"displaycount", 0}}})}}
                    .dump()));
    // The login road's first-broadcast hook starts the chain; more logins start nothing.
    ASSERT_TRUE(Net.loginHooks.startBroadcastPoll);
    Net.loginHooks.startBroadcastPoll();
    Net.loginHooks.startBroadcastPoll();
    Net.startBroadcastPoll();
    waitForPolls(1);
    EXPECT_EQ(http.requests()[0].path, "/laba");
    // No stamp is known before the first reply, so the first poll goes out without one.
    EXPECT_EQ(stamp(0), "(none)");
    EXPECT_EQ(queued, (std::vector<std::string>{"back A", "back B"}));
    EXPECT_EQ(Net.brocastTs, 1234);

    // Stored as after the first check: counts lowered, queueing time set.
    {
        // The list is read back from the file and not from Net, so it shows what a reload will
        // start from: A's count of 1 became 0 and B's 0 became -1.
        const GameState store(storePath());
        EXPECT_EQ(store.get("broadcast.ts"), 1234);
        const json list = store.get("broadcast");
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0]["displaycount"], 0);
        EXPECT_EQ(list[1]["displaycount"], -1);
        EXPECT_TRUE(list[0]["broadcastTime"].is_number());
    }

    // Five minutes on: the next poll sends the stamp, gets "-1", and the cached list is queued
    // again from its stored counts (B's is spent).
    answer(body("-1"));
    // Stops two seconds short of the interval to show that the poll does not come early.
    test_support::pumpFor(clock, NetNotice::BROADCAST_POLL_INTERVAL - 2, {}, {.fakeStep = 0.5});
    EXPECT_EQ(http.requestCount(), 1u);
    // A's last queueing from memory falls due within those minutes, and clearing here leaves just
    // what the reload adds. The file still has A at 0, so the reload can queue it again although
    // the list in memory has used it up.
    queued.clear();
    waitForPolls(2);
    EXPECT_EQ(stamp(1), "1234");
    EXPECT_EQ(queued, (std::vector<std::string>{"back A"}));

    // A reply that is not JSON changes nothing.
    answer(body("<html>oops</html>"));
    test_support::pumpFor(clock, NetNotice::BROADCAST_POLL_INTERVAL, {}, {.fakeStep = 0.5});
    waitForPolls(3);
    EXPECT_EQ(Net.brocastTs, 1234);
}

TEST_F(BroadcastPollTest, FailedPollsAreRetriedOnlyOnTheSecondFailureOfTheRun) {
    // This body would parse if it arrived, so the failure comes from the break after the headers
    // alone.
    test_support::TestHttpReply broken = body("{\"ts\":1,\"msg\":[]}");
    broken.breakAfterHeaders = true;
    answer(broken);
    Net.startBroadcastPoll();
    waitForPolls(1);
    EXPECT_EQ(Net.broadcastfailTime, 1) << "the first failure is not retried";

    test_support::pumpFor(clock, NetNotice::BROADCAST_POLL_INTERVAL, {}, {.fakeStep = 0.5});
    // The retry gets the same broken reply, yet the counter stays at 2. The next failing poll is
    // therefore not taken for a second failure again, and the total ends at 4 and not 5.
    waitForPolls(3);
    EXPECT_EQ(Net.broadcastfailTime, 2) << "the second failure is retried once";

    test_support::pumpFor(clock, NetNotice::BROADCAST_POLL_INTERVAL, {}, {.fakeStep = 0.5});
    waitForPolls(4);
    EXPECT_EQ(Net.broadcastfailTime, 2);
    EXPECT_TRUE(queued.empty());
}

TEST_F(BroadcastPollTest, LoginsOfARunStartOnePollChainOneSecondAfterTheFirst) {
    SceneHall::registerModule();
    SceneLogin::registerModule();
    auto logins = test_support::login_script::installReplies(server);
    connect();
    for (int login = 1; login <= 3; ++login) {
        Net.loginHandle("", "");
        ASSERT_TRUE(pumpUntil([&] { return logins->logins == login; }));
        if (login == 1) {
            // Nothing before the second after the first login.
            test_support::pumpFor(clock, 0.5, [this] { server.poll(); });
            EXPECT_EQ(http.requestCount(), 0u);
        }
        test_support::pumpFor(clock, 1.5, [this] { server.poll(); });
    }
    waitForPolls(1);
    // With a chain for each login, several more requests would have come by the end of this
    // interval; two in all leave room for a single chain.
    test_support::pumpFor(clock, NetNotice::BROADCAST_POLL_INTERVAL, [this] { server.poll(); }, {.fakeStep = 0.5});
    waitForPolls(2);
}

}  // namespace
