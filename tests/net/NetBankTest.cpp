/*
 * Exercises the bank, binding, profile, head picture and exchange calls of the global Net object
 * against an in-process game server. One group of tests calls Net and compares the bytes that
 * arrive at the server. The other delivers a reply body and checks what it did to game.player, the
 * toasts, the remembered passwords and the callback slots. Net and game are shared state, so the
 * fixture seeds the player record and tests refill slots before relying on them. Replies take
 * effect only while the test pumps, so a check on one follows a wait for its visible result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LanguageConfig.h"
#include "MainLayer.h"
#include "config.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/ScratchFolder.h"
#include "game.h"
#include "net/ErrorText.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "support/NetFixture.h"
#include "support/NetPump.h"
#include "support/SceneQuery.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/BankScript.h"
#include "sim/scripts/BodyWriter.h"
#include "utils/Account.h"

namespace bank = test_support::bank_script;
using nlohmann::json;
using test_support::BodyWriter;
using test_support::TestGameServer;

namespace {

// The last test searches the captured log for these three as plain substrings, so each has to stay
// a text that no ordinary log line would contain.
constexpr const char* kBankPassword = "Vault#77";
constexpr const char* kBindPassword = "Bind!9f2";
constexpr const char* kAccountPassword = "Acct$5xq";

// Counts what the replies ask of the running main layer.
class RecordingLayer : public MainLayer {
public:
    // Only counts and does not call the base method, so a test can assert how many replies asked
    // for a refresh.
    void updateMyInfo(const json&, bool) override { ++refreshes; }
    void setTaskNumString() override { ++taskBadges; }
    int refreshes = 0;
    int taskBadges = 0;
};

std::string text(const char* key) { return std::string(Language::get(key)); }
// Dereferences the lookup without a check, so pass only codes that have a text, such as 8 or 47.
// Cases for codes without one compare with the NetBank fallback texts instead.
std::string errorMsg(int code) { return std::string(*ERROR_MSG.find(code)); }

// Gives each test a fresh player record, a recording layer as the current one, a captured log and
// a list of the task events raised. Tests measure changes against the seeded 30000 gold in hand
// and 0 in the bank.
class NetBankTest : public test_support::NetFixture {
protected:
    NetBankTest() {
        engine::log::setCapture(&log);
        // A password update sends uid, gender, nickname, descr, contact and address from this
        // record, so changing a value here changes the bytes expected in the request tests.
        game.player = {{"uid", 10001}, {"gender", 1}, {"nickname", "老王"}, {"descr", "hi"},
                       {"contact", "qq1"}, {"address", "上海"}, {"vm", 30000}, {"depositGold", 0},
                       {"bhavedepositpwd", 0}};
        layer = std::make_shared<RecordingLayer>();
        // Replies reach the layer through game.curLayer; the fixture keeps its own typed pointer
        // so that tests can read the counters.
        game.curLayer = layer;
        Net.addEventListener(NetConnection::TASKEVENT, [this](const json& e) { taskEvents.push_back(e); });
    }
    // The logger holds a pointer to the log member. This body runs before members are destroyed,
    // so the pointer is gone before the string is.
    ~NetBankTest() override { engine::log::setCapture(nullptr); }

    test_support::ScopedWritableFolder folder;
    std::string log;
    std::shared_ptr<RecordingLayer> layer;
    std::vector<json> taskEvents;
};

// ---------------------------------------------------------------------------------------------
// Requests

TEST_F(NetBankTest, RequestsSendTheirFieldsByteForByte) {
    connect();
    struct Case {
        const char* what;
        // Kept as a function so that the request is made inside the loop, under its own trace
        // message and while requestBody is watching.
        std::function<bool()> send;
        int id;
        // Integers go low byte first: 30000 is 0x7530, hence 30 75 00 00. Bank passwords carry a
        // two-byte length, so six characters start with 06 00. Binding and profile texts end in a
        // zero byte instead: an empty profile is 4 bytes of uid, 1 of gender and 5 terminators,
        // ten zeros in all. A verification code adds a sixth text at the end, and leaving it out
        // adds nothing.
        Bytes body;
    } cases[] = {
        {"deposit", [] { return Net.userDeposit(30000, [] {}); }, NET_CONFIG::MSG_REQ_DEPOSIT,
         BodyWriter().num<std::int32_t>(30000).take()},
        {"deposit at the i32 limit", [] { return Net.userDeposit(2147483647, [] {}); }, NET_CONFIG::MSG_REQ_DEPOSIT,
         {0xFF, 0xFF, 0xFF, 0x7F}},
        {"withdraw with a six-character password",
         [] { return Net.userWithdraw(30000, "abc123", [](int) {}); }, NET_CONFIG::MSG_REQ_WITHDRAW,
         {0x30, 0x75, 0, 0, 6, 0, 'a', 'b', 'c', '1', '2', '3'}},
        {"withdraw without a bank password", [] { return Net.userWithdraw(50000, "", [](int) {}); },
         NET_CONFIG::MSG_REQ_WITHDRAW, {0x50, 0xC3, 0, 0, 0, 0}},
        {"set the first bank password", [] { return Net.userWithdrawPasswd("", "n3w", 0, [](int) {}); },
         NET_CONFIG::MSG_REQ_WITHDRAW_PASSWD, {0, 0, 3, 0, 'n', '3', 'w', 0}},
        {"reset after the SMS check", [] { return Net.userWithdrawPasswd("4821", "pw", 1, [](int) {}); },
         NET_CONFIG::MSG_REQ_WITHDRAW_PASSWD, {4, 0, '4', '8', '2', '1', 2, 0, 'p', 'w', 1}},
        {"bind phone: password first", [] { return Net.bingPhonReq("13800138000", "pw9", [](int) {}); },
         NET_CONFIG::MSG_REQ_BIND_PHONE, BodyWriter().cString("pw9").cString("13800138000").take()},
        {"head picture: the name alone", [] { return Net.updateHeadIconReq("up_77.jpg"); },
         NET_CONFIG::MSG_REQ_CHANGE_HEAD_PICTURE, BodyWriter().raw(Bytes{'u', 'p', '_', '7', '7', '.', 'j', 'p', 'g'}).take()},
        {"profile, every field",
         [] { return Net.onUpdateUserInfo(nullptr, 10001, 1, "昵", "sig", "pw", "qq", "addr"); },
         NET_CONFIG::MSG_REQ_UPDATE_USER,
         BodyWriter().num<std::int32_t>(10001).num<std::uint8_t>(1).cString("昵").cString("sig").cString("pw")
             .cString("qq").cString("addr").take()},
        {"profile, everything absent", [] { return Net.onUpdateUserInfo(nullptr); }, NET_CONFIG::MSG_REQ_UPDATE_USER,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"profile with a verification code",
         [] { return Net.onUpdateUserInfo(nullptr, 5, 0, "", "", "pw", "", "", "6655"); },
         NET_CONFIG::MSG_REQ_UPDATE_USER,
         BodyWriter().num<std::int32_t>(5).num<std::uint8_t>(0).raw(Bytes{0, 0}).cString("pw").raw(Bytes{0, 0})
             .cString("6655").take()},
        {"nickname", [] { return Net.onUpdateUserNick(nullptr, "新名"); }, NET_CONFIG::MSG_REQ_UPDATE_NICKNAME,
         BodyWriter().shortString("新名").take()},
        {"password update: the own record, not the uid argument",
         [] { return Net.updatePwd(777, "acct", "np"); }, NET_CONFIG::MSG_REQ_UPDATE_USER,
         BodyWriter().num<std::int32_t>(10001).num<std::uint8_t>(1).cString("老王").cString("hi").cString("np")
             .cString("qq1").cString("上海").take()},
        {"password update with an SMS code", [] { return Net.updatePwd(std::nullopt, "acct", "np", nullptr, "12"); },
         NET_CONFIG::MSG_REQ_UPDATE_USER,
         BodyWriter().num<std::int32_t>(10001).num<std::uint8_t>(1).cString("老王").cString("hi").cString("np")
             .cString("qq1").cString("上海").cString("12").take()},
        {"exchange row 3", [] { return Net.exchangeReq(3, nullptr); }, NET_CONFIG::MSG_REQ_GEM_SWAP_GOLDS,
         {3, 0, 0, 0}},
        {"exchange without a row: the last", [] { return Net.exchangeReq(std::nullopt, nullptr); },
         NET_CONFIG::MSG_REQ_GEM_SWAP_GOLDS, {6, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The inner check covers the return value and the outer one the body, so a request that is
        // accepted but laid out wrongly still fails.
        EXPECT_EQ(requestBody([&] { EXPECT_TRUE(c.send()); }, c.id), c.body);
    }
    EXPECT_EQ(game.depositSafeBoxPwd, "");  // the last withdrawal sent the empty password
    // Left by the reset case, the last one to set a bank password. The new password waits here
    // until a reply accepts or refuses it, and no reply was given.
    EXPECT_EQ(Net.pendingSafeBoxPwd, "pw");
}

TEST_F(NetBankTest, PasswordUpdateWithoutARecordSendsZerosAndEmptyTexts) {
    connect();
    // updatePwd fills the body from the own record, so a null record must give zeros and empty
    // texts rather than an exception. The uid argument 5 does not show up in the bytes either.
    game.player = json();
    ASSERT_TRUE(Net.updatePwd(5, "acct", ""));
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_UPDATE_USER, 0));
    EXPECT_EQ(server.requests().back().body, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(NetBankTest, ValuesThatDoNotFitTheirFieldAreRefusedBeforeSending) {
    connect();
    // Seven slots are filled with counters before any refused call. A call that replaced a slot
    // before checking its fields would put an empty lambda there, and the count at the end would
    // fall short of seven.
    int kept = 0;
    Net.depositCb = [&] { ++kept; };
    Net.withdrawCb = [&](int) { ++kept; };
    Net.withdrawPasswdCb = [&](int) { ++kept; };
    Net.bindPhoneCb = [&](int) { ++kept; };
    Net.updateUserCb = [&](int) { ++kept; };
    Net.updateNickCb = [&](int) { ++kept; };
    Net.exchangeCb = [&](int, std::int64_t, std::int64_t) { ++kept; };
    game.depositSafeBoxPwd = "remembered";
    Net.pendingSafeBoxPwd = "pending";
    // One more than 65535, the largest length a two-byte field can hold.
    const std::string tooLong(65536, 'x');
    // The length is given because construction from a plain literal would stop at the zero byte
    // and leave just "ab". A zero inside a zero-terminated field would end it early and shift the
    // fields behind it.
    const std::string withNul("ab\0cd", 5);

    // Each value would turn into a plausible one if it were cut to its field: 2^32 + 5 becomes a
    // deposit of 5, 2^32 a withdrawal of 0, flag 256 becomes 0 and flag -1 becomes 255. The
    // doubled text is 131072 characters, aimed at the frame size because the head picture name has
    // no length field of its own.
    struct Case {
        const char* what;
        std::function<bool()> send;
    } cases[] = {
        // 300,000 units of 10,000 gold: past the i32 field, never wrapped into a small amount.
        {"deposit of 3e9", [] { return Net.userDeposit(300000LL * 10000, [] {}); }},
        {"deposit of 2^31", [] { return Net.userDeposit(2147483648LL, [] {}); }},
        {"deposit below the i32 range", [] { return Net.userDeposit(-2147483649LL, [] {}); }},
        {"deposit of 2^32 + 5", [] { return Net.userDeposit(4294967301LL, [] {}); }},
        {"withdrawal of 2^32", [] { return Net.userWithdraw(4294967296LL, "other", [](int) {}); }},
        {"withdrawal with a password past u16", [&] { return Net.userWithdraw(100, tooLong, [](int) {}); }},
        {"bank password flag 256", [] { return Net.userWithdrawPasswd("", "x", 256, [](int) {}); }},
        {"bank password flag -1", [] { return Net.userWithdrawPasswd("", "x", -1, [](int) {}); }},
        {"new bank password past u16", [&] { return Net.userWithdrawPasswd("", tooLong, 0, [](int) {}); }},
        {"binding password with a NUL", [&] { return Net.bingPhonReq("138", withNul, [](int) {}); }},
        {"binding phone with a NUL", [&] { return Net.bingPhonReq(withNul, "pw", [](int) {}); }},
        {"head picture past the frame", [&] { return Net.updateHeadIconReq(tooLong + tooLong); }},
        {"profile uid past i32", [] { return Net.onUpdateUserInfo([](int) {}, 2147483648LL, 1); }},
        {"profile gender 256", [] { return Net.onUpdateUserInfo([](int) {}, 1, 256); }},
        {"profile password with a NUL", [&] { return Net.onUpdateUserInfo([](int) {}, 1, 1, "", "", withNul); }},
        {"nickname past u16", [&] { return Net.onUpdateUserNick([](int) {}, tooLong); }},
        {"exchange row past i32", [] { return Net.exchangeReq(1LL << 40, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.send());
    }
    // Slots and passwords are as they were.
    EXPECT_EQ(game.depositSafeBoxPwd, "remembered");
    EXPECT_EQ(Net.pendingSafeBoxPwd, "pending");
    // Calls every prefilled slot once by hand; together they must bring the counter to exactly
    // seven.
    Net.depositCb();
    Net.withdrawCb(1);
    Net.withdrawPasswdCb(1);
    Net.bindPhoneCb(1);
    Net.updateUserCb(1);
    Net.updateNickCb(1);
    Net.exchangeCb(1, 0, 0);
    EXPECT_EQ(kept, 7);
    // A profile update with a bad password keeps the own record's slot too.
    game.player["gender"] = 300;
    // The gender 300 comes from the record, not from an argument, and does not fit its one-byte
    // field. The check therefore has to cover values that updatePwd adds itself, and it has to run
    // before the slot is replaced.
    EXPECT_FALSE(Net.updatePwd(1, "acct", "np"));
    EXPECT_TRUE(Net.updateUserCb);

    // The server saw nothing before the valid request behind them.
    EXPECT_TRUE(Net.userDeposit(1, [] {}));
    // The valid deposit works as a marker: requests arrive in order, so once it is there, anything
    // sent by the refused calls would already have been counted.
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_DEPOSIT, 0));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].body, (Bytes{1, 0, 0, 0}));
}

TEST_F(NetBankTest, ARequestWhileDisconnectedIsDroppedButStillRemembersItsPassword) {
    // True means that the fields were acceptable, not that anything was sent. The password is
    // remembered at the call, without waiting for a reply.
    EXPECT_TRUE(Net.userWithdraw(100, "offline", [](int) {}));
    EXPECT_EQ(game.depositSafeBoxPwd, "offline");
    connect();
    // Sent after connecting so that its arrival marks a point by which a queued withdrawal would
    // have shown up too.
    Net.userDeposit(5, [] {});
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_DEPOSIT, 0));
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_WITHDRAW), 0u);
}

// ---------------------------------------------------------------------------------------------
// Bank replies

TEST_F(NetBankTest, ScriptedBankMovesGoldAndKeepsThePasswordForTheRun) {
    // The returned state is shared with the scripted replies, which lets the test read the
    // password the server side holds.
    auto state = bank::installReplies(server);
    connect();
    int deposits = 0;
    std::vector<int> withdrawals, passwordSets;

    ASSERT_TRUE(Net.userDeposit(20000, [&] { ++deposits; }));
    // The callback runs while pumping, so the balances are read only after it has fired: 30000 -
    // 20000 leaves 10000 in hand and 20000 in the bank.
    ASSERT_TRUE(pumpUntil([&] { return deposits == 1; }));
    EXPECT_EQ(game.player["vm"], 10000);
    EXPECT_EQ(game.player["depositGold"], 20000);
    EXPECT_EQ(layer->refreshes, 1);

    // No password set yet: the empty one is accepted.
    ASSERT_TRUE(Net.userWithdraw(5000, "", [&](int r) { withdrawals.push_back(r); }));
    ASSERT_TRUE(pumpUntil([&] { return withdrawals.size() == 1; }));
    EXPECT_EQ(withdrawals[0], 1);
    EXPECT_EQ(game.player["vm"], 15000);
    EXPECT_EQ(game.player["depositGold"], 15000);

    // The old password is empty because none is set yet. On acceptance the new one becomes the
    // remembered password and the record's flag turns to 1.
    ASSERT_TRUE(Net.userWithdrawPasswd("", kBankPassword, 0, [&](int r) { passwordSets.push_back(r); }));
    ASSERT_TRUE(pumpUntil([&] { return passwordSets.size() == 1; }));
    EXPECT_EQ(passwordSets[0], 1);
    EXPECT_EQ(game.player["bhavedepositpwd"], 1);
    EXPECT_EQ(game.depositSafeBoxPwd, kBankPassword);
    EXPECT_EQ(state->password, kBankPassword);

    // A wrong password: forgotten, NOTICE8, no callback, the balances stay.
    clearToasts();
    ASSERT_TRUE(Net.userWithdraw(5000, "guess", [&](int r) { withdrawals.push_back(r); }));
    // The guess is stored as soon as the request is made; the refusal that follows clears it
    // again. This check has to come before the pump to see the first half.
    EXPECT_EQ(game.depositSafeBoxPwd, "guess");
    ASSERT_TRUE(pumpUntil([&] { return shows(text("SAFE_BOX_NOTICE8")); }));
    EXPECT_EQ(game.depositSafeBoxPwd, "");
    // Still 1 from the first withdrawal, so the refusal did not reach the callback.
    EXPECT_EQ(withdrawals.size(), 1u);
    EXPECT_EQ(game.player["depositGold"], 15000);

    // The remembered password survives a refusal other than 5 (the bank is short).
    clearToasts();
    // Far more than the 15000 in the bank, while the password is right, so the refusal is about
    // the amount.
    ASSERT_TRUE(Net.userWithdraw(1'000'000, kBankPassword, [&](int r) { withdrawals.push_back(r); }));
    ASSERT_TRUE(pumpUntil([&] { return shows(text("SAFE_BOX_NOTICE11")); }));
    EXPECT_EQ(game.depositSafeBoxPwd, kBankPassword);

    // Empties the bank: 15000 in hand plus 15000 gives the 30000 the test began with.
    ASSERT_TRUE(Net.userWithdraw(15000, kBankPassword, [&](int r) { withdrawals.push_back(r); }));
    ASSERT_TRUE(pumpUntil([&] { return withdrawals.size() == 2; }));
    EXPECT_EQ(game.player["vm"], 30000);
    EXPECT_EQ(game.player["depositGold"], 0);
}

TEST_F(NetBankTest, BankRefusalsToastByCodeAndCallNothing) {
    connect();
    int calls = 0;
    struct Case {
        std::uint32_t code;
        const char* depositKey;   // nullptr: no toast
        // Kept apart from the deposit key because the replies differ at code 5: a withdrawal shows
        // a toast for it and a deposit stays silent.
        const char* withdrawKey;
    } cases[] = {
        {1, "SAFE_BOX_NOTICE10", "SAFE_BOX_NOTICE10"}, {2, "SAFE_BOX_NOTICE7", "SAFE_BOX_NOTICE7"},
        {3, "SAFE_BOX_NOTICE11", "SAFE_BOX_NOTICE11"}, {4, "SAFE_BOX_NOTICE6", "SAFE_BOX_NOTICE6"},
        {5, nullptr, "SAFE_BOX_NOTICE8"},              {7, nullptr, nullptr},
        {10, "SAFE_BOX_NOTICE9", "SAFE_BOX_NOTICE9"},  {0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        for (int id : {NET_CONFIG::MSG_RESP_DEPOSIT, NET_CONFIG::MSG_RESP_WITHDRAW}) {
            const bool deposit = id == NET_CONFIG::MSG_RESP_DEPOSIT;
            SCOPED_TRACE(std::string(deposit ? "deposit " : "withdraw ") + std::to_string(c.code));
            clearToasts();
            game.depositSafeBoxPwd = "kept";
            // Both slots are filled on each pass, so a refusal that wrongly called either one
            // would raise the counter.
            Net.depositCb = [&] { ++calls; };
            Net.withdrawCb = [&](int) { ++calls; };
            // Some of these codes show nothing, so there is no effect to wait for; the frame is
            // left to settle before the checks.
            deliverAndSettle(id, bank::refusedBody(c.code));
            const char* key = deposit ? c.depositKey : c.withdrawKey;
            // Compares the whole list, so a second toast fails as well, and a null key demands an
            // empty list.
            EXPECT_EQ(toasts(), key ? std::vector<std::string>{text(key)} : std::vector<std::string>{});
            // Only a withdrawal refused with 5 forgets the password. A deposit with the same code
            // keeps it.
            EXPECT_EQ(game.depositSafeBoxPwd, !deposit && c.code == 5 ? "" : "kept");
        }
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(game.player["vm"], 30000);
    EXPECT_EQ(layer->refreshes, 0);
}

TEST_F(NetBankTest, BankCallbacksStayInTheirSlotAfterAReply) {
    connect();
    int deposits = 0;
    // One request, then two replies: the second still finds the callback, because a bank reply
    // does not empty its slot. Profile, nickname and exchange replies do.
    Net.userDeposit(1, [&] { ++deposits; });
    deliver(NET_CONFIG::MSG_RESP_DEPOSIT, bank::bankBody(1, 2), [&] { return deposits == 1; });
    deliver(NET_CONFIG::MSG_RESP_DEPOSIT, bank::bankBody(5'000'000'000ULL, 7), [&] { return deposits == 2; });
    EXPECT_EQ(game.player["vm"], 5'000'000'000LL);  // past 32 bits, exact
    // A new request replaces the waiting callback.
    int second = 0;
    Net.userDeposit(1, [&] { ++second; });
    deliver(NET_CONFIG::MSG_RESP_DEPOSIT, bank::bankBody(1, 2), [&] { return second == 1; });
    // The third reply went to the new callback alone, so the first one stays at two calls.
    EXPECT_EQ(deposits, 2);
}

TEST_F(NetBankTest, ARefusedBankPasswordShowsNotice8WhateverTheCode) {
    connect();
    game.depositSafeBoxPwd = "old";
    // Unlike withdrawals, where the code selects the toast, these three very different codes must
    // all end the same way.
    for (std::uint32_t code : {1u, 5u, 99u}) {
        SCOPED_TRACE(code);
        clearToasts();
        int calls = 0;
        Net.userWithdrawPasswd("old", "new1", 0, [&](int) { ++calls; });
        deliver(NET_CONFIG::MSG_RESP_WITHDRAW_PASSWD, bank::refusedBody(code),
                [&] { return shows(text("SAFE_BOX_NOTICE8")); });
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(game.player["bhavedepositpwd"], 0);
        EXPECT_EQ(game.depositSafeBoxPwd, "old");
        // The refused new password is dropped while the remembered one stays, so a later reply
        // cannot bring "new1" into use.
        EXPECT_EQ(Net.pendingSafeBoxPwd, "");
    }
}

// ---------------------------------------------------------------------------------------------
// Binding, head picture, profile, exchange

TEST_F(NetBankTest, BindingReplySetsGoldOrToastsItsCodeAndAlwaysReachesTheCallback) {
    connect();
    std::vector<int> results;
    Net.bingPhonReq("13800138000", "pw", [&](int r) { results.push_back(r); });
    deliver(NET_CONFIG::MSG_RESP_BIND_PHONE, bank::bindAcceptedBody(5000, 35000), [&] { return results.size() == 1; });
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(game.player["vm"], 35000);
    EXPECT_EQ(layer->refreshes, 1);
    EXPECT_TRUE(shows("恭喜您，绑定成功！"));

    // Code 47 has a text of its own. Codes 0 and 200 fall back to the general failure text, and
    // result 2 counts as a refusal just like 0.
    struct Refusal {
        std::uint8_t result, code;
        std::string toast;
    } refusals[] = {
        {0, 47, errorMsg(47)},
        {2, 0, NetBank::BIND_FAILED_TEXT},
        {0, 200, NetBank::BIND_FAILED_TEXT},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.code);
        clearToasts();
        // The list grows over all the replies, so the wait compares with its size before this one
        // instead of a fixed number.
        const std::size_t before = results.size();
        // The slot stays: the same callback hears every reply.
        deliver(NET_CONFIG::MSG_RESP_BIND_PHONE, bank::bindRefusedBody(r.result, r.code),
                [&] { return results.size() > before; });
        EXPECT_EQ(results.back(), r.result);
        EXPECT_EQ(toasts(), std::vector<std::string>{r.toast});
    }
    // The refusals changed neither the gold nor the refresh count, which both still stand where
    // the accepted binding left them.
    EXPECT_EQ(game.player["vm"], 35000);
    EXPECT_EQ(layer->refreshes, 1);
}

TEST_F(NetBankTest, HeadPictureReplyShowsSuccessOnlyWhenAcceptedAndEndsThePendingAvatarEitherWay) {
    connect();
    struct Case {
        std::uint8_t result;
        bool accepted;
    } cases[] = {{1, true}, {0, false}, {2, false}};
    for (const Case& c : cases) {
        // Cast because a one-byte integer would print as a character in the trace.
        SCOPED_TRACE(int(c.result));
        clearToasts();
        game.newAvatar = "up_1.jpg";
        std::vector<int> results;
        Net.updateHeadIconReq("up_1.jpg", [&](int r) { results.push_back(r); });
        // Events and badge counts build up over the loop, so each pass compares with the values
        // taken just before its reply.
        const std::size_t events = taskEvents.size();
        const int badges = layer->taskBadges;
        deliver(NET_CONFIG::MSG_RESP_CHANGE_HEAD_PICTURE, bank::resultBody(c.result),
                [&] { return !results.empty(); });
        EXPECT_EQ(results, std::vector<int>{c.result});
        EXPECT_FALSE(game.newAvatar) << "a refused picture is not announced again at the next login";
        EXPECT_EQ(toasts(), std::vector<std::string>{text(c.accepted ? "UPLOAD_SUCCESS_HEADICON"
                                                                      : "UPDATE_HEADICON_FAIL")});
        EXPECT_EQ(taskEvents.size(), events + (c.accepted ? 1 : 0));
        if (c.accepted) { EXPECT_EQ(taskEvents.back(), (json{{"taskType", 2}})); }
        // The badge is updated for refusals as well, whereas the task event is raised only on
        // success.
        EXPECT_EQ(layer->taskBadges, badges + 1);
    }
    // One refresh for each of the three replies, the two refused ones included.
    EXPECT_EQ(layer->refreshes, 3);
}

TEST_F(NetBankTest, TheLoginAnnouncesAnUnconfirmedHeadPictureThroughThisRequest) {
    connect();
    // Stops the test here if the hook is not set, since calling an empty std::function throws.
    ASSERT_TRUE(Net.loginHooks.updateHeadIconReq);
    Net.loginHooks.updateHeadIconReq("pending.png");
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_CHANGE_HEAD_PICTURE, 0));
    EXPECT_EQ(server.requests().back().body, (Bytes{'p', 'e', 'n', 'd', 'i', 'n', 'g', '.', 'p', 'n', 'g'}));
    // The hook passes a name and no callback, so nobody is left waiting for the reply.
    EXPECT_FALSE(Net.headIconCb);
}

TEST_F(NetBankTest, ProfileAndNicknameRepliesCountAllButZeroAsSuccessAndClearTheirSlot) {
    connect();
    struct Case {
        const char* what;
        int id;
        Bytes body;
        int result;
        std::vector<std::string> toasts;
    } cases[] = {
        {"profile 1", NET_CONFIG::MSG_RESP_UPDATE_USER, bank::resultBody(1), 1, {}},
        {"profile 2", NET_CONFIG::MSG_RESP_UPDATE_USER, bank::resultBody(2), 2, {}},
        {"profile refused", NET_CONFIG::MSG_RESP_UPDATE_USER, bank::refusedBody(8), 0, {errorMsg(8)}},
        {"profile refused, no text", NET_CONFIG::MSG_RESP_UPDATE_USER, bank::refusedBody(0), 0,
         {NetBank::UPDATE_FAILED_TEXT}},
        {"nickname 1", NET_CONFIG::MSG_RESP_UPDATE_NICKNAME, bank::resultBody(1), 1, {}},
        {"nickname taken", NET_CONFIG::MSG_RESP_UPDATE_NICKNAME, bank::refusedBody(4), 0, {"昵称已经被人使用了"}},
        {"nickname refused, no text", NET_CONFIG::MSG_RESP_UPDATE_NICKNAME, bank::refusedBody(999), 0,
         {NetBank::NICK_FAILED_TEXT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearToasts();
        std::vector<int> results;
        // Both slots are filled with the same recorder on every pass. A single result then shows
        // that just one was called, and the two checks at the end show that only the answered slot
        // was emptied.
        Net.updateUserCb = [&](int r) { results.push_back(r); };
        Net.updateNickCb = [&](int r) { results.push_back(r); };
        const bool profile = c.id == NET_CONFIG::MSG_RESP_UPDATE_USER;
        deliver(c.id, c.body, [&] { return results.size() == 1; });
        EXPECT_EQ(results[0], c.result);
        EXPECT_EQ(toasts(), c.toasts);
        // For a profile reply the user slot must be empty and the nickname slot still set; for a
        // nickname reply it is the other way round.
        EXPECT_EQ(bool(Net.updateUserCb), !profile);
        EXPECT_EQ(bool(Net.updateNickCb), profile);
    }
    EXPECT_EQ(game.player["nickname"], "老王");  // the callers change the record
}

TEST_F(NetBankTest, PasswordUpdateStoresTheAccountOnlyOnResultOne) {
    connect();
    // Stores a known password first, so that the refused update can be seen to leave it alone.
    ASSERT_TRUE(utils::setAccount("acct", "before"));
    int done = 0;
    Net.updatePwd(10001, "acct", kAccountPassword, [&] { ++done; });
    deliver(NET_CONFIG::MSG_RESP_UPDATE_USER, bank::refusedBody(0), [&] { return shows(NetBank::UPDATE_FAILED_TEXT); });
    EXPECT_EQ(toasts().size(), 1u);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(utils::getAccount()->pwd, "before");

    // The request has to be made again because the refused reply already emptied the slot; a
    // second reply alone would find no callback.
    Net.updatePwd(10001, "acct", kAccountPassword, [&] { ++done; });
    deliver(NET_CONFIG::MSG_RESP_UPDATE_USER, bank::resultBody(1), [&] { return done == 1; });
    EXPECT_EQ(utils::getAccount()->name, "acct");
    EXPECT_EQ(utils::getAccount()->pwd, kAccountPassword);
    EXPECT_TRUE(shows(NetBank::ACCOUNT_UPDATED_TEXT));
    EXPECT_FALSE(Net.updateUserCb);
}

TEST_F(NetBankTest, ExchangeReplyPassesGoldAndDiamondsAndLeavesTheRecord) {
    connect();
    using Call = std::tuple<int, std::int64_t, std::int64_t>;
    std::vector<Call> calls;
    // Takes both amounts as 64-bit values. The accepted case uses 5,000,000,000 gold, past 32
    // bits, and 4,000,000,000 diamonds, which would turn negative in a signed 32-bit integer.
    auto record = [&](int r, std::int64_t g, std::int64_t d) { calls.emplace_back(r, g, d); };
    struct Case {
        Bytes body;
        Call call;
        std::vector<std::string> toasts;
    } cases[] = {
        {bank::exchangeAcceptedBody(5'000'000'000ULL, 4'000'000'000u), {1, 5'000'000'000LL, 4'000'000'000LL}, {}},
        {bank::resultBody(35), {35, 0, 0}, {errorMsg(35)}},
        {bank::resultBody(0), {0, 0, 0}, {NetBank::EXCHANGE_FAILED_TEXT}},
    };
    for (const Case& c : cases) {
        clearToasts();
        // Asked anew on every pass, since the reply empties the exchange slot. Refused replies
        // carry no amounts, so the callback gets zeros for both.
        Net.exchangeReq(2, record);
        const std::size_t before = calls.size();
        deliver(NET_CONFIG::MSG_RESP_GEM_SWAP_GOLDS, c.body, [&] { return calls.size() > before; });
        EXPECT_EQ(calls.back(), c.call);
        EXPECT_EQ(toasts(), c.toasts);
        EXPECT_FALSE(Net.exchangeCb);
    }
    // The new gold total goes to the callback only; updating the record is up to the caller,
    // unlike after a deposit or a binding.
    EXPECT_EQ(game.player["vm"], 30000);
}

TEST_F(NetBankTest, PasswordUpdateNoticeToastsItsResult) {
    connect();
    struct Case {
        Bytes body;
        std::string toast;
    } cases[] = {
        {bank::resultBody(1), NetBank::PASSWORD_UPDATED_TEXT},
        {bank::refusedBody(2), errorMsg(2)},
        {BodyWriter().num<std::uint8_t>(3).num<std::uint32_t>(999).take(), NetBank::PASSWORD_UPDATE_FAILED_TEXT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toast);
        clearToasts();
        deliver(NET_CONFIG::MSG_RESP_UPDATE_USER_PASSWORD, c.body, [&] { return shows(c.toast); });
    }
}

// ---------------------------------------------------------------------------------------------
// Robustness and secrecy

TEST_F(NetBankTest, TruncatedRepliesFailOnlyTheirOwnFrame) {
    connect();
    game.newAvatar = "up.png";
    game.depositSafeBoxPwd = "kept";
    int calls = 0;
    struct Case {
        const char* what;
        int id;
        Bytes whole;
    } cases[] = {
        {"deposit", NET_CONFIG::MSG_RESP_DEPOSIT, bank::bankBody(1, 2)},
        {"withdraw", NET_CONFIG::MSG_RESP_WITHDRAW, bank::bankBody(1, 2)},
        {"withdraw refusal 5", NET_CONFIG::MSG_RESP_WITHDRAW, bank::refusedBody(5)},
        {"bank password", NET_CONFIG::MSG_RESP_WITHDRAW_PASSWD, bank::refusedBody(1)},
        {"binding", NET_CONFIG::MSG_RESP_BIND_PHONE, bank::bindAcceptedBody(1, 2)},
        {"profile refusal", NET_CONFIG::MSG_RESP_UPDATE_USER, bank::refusedBody(8)},
        {"nickname refusal", NET_CONFIG::MSG_RESP_UPDATE_NICKNAME, bank::refusedBody(4)},
        {"exchange", NET_CONFIG::MSG_RESP_GEM_SWAP_GOLDS, bank::exchangeAcceptedBody(1, 2)},
        {"head picture", NET_CONFIG::MSG_RESP_CHANGE_HEAD_PICTURE, bank::resultBody(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearToasts();
        // Every slot is refilled on each pass, so a handler that calls back before it has read its
        // whole body is caught whichever reply is being cut.
        Net.depositCb = [&] { ++calls; };
        Net.withdrawCb = [&](int) { ++calls; };
        Net.withdrawPasswdCb = [&](int) { ++calls; };
        Net.bindPhoneCb = [&](int) { ++calls; };
        Net.headIconCb = [&](int) { ++calls; };
        Net.updateUserCb = [&](int) { ++calls; };
        Net.updateNickCb = [&](int) { ++calls; };
        Net.exchangeCb = [&](int, std::int64_t, std::int64_t) { ++calls; };
        Bytes cut = c.whole;
        // Dropping only the last byte leaves the leading fields readable. In the refusal with code
        // 5 the result still arrives but the code is incomplete, so the handler must not act on
        // it.
        cut.pop_back();
        deliverAndSettle(c.id, cut);
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(toasts().empty());
    }
    // The deposit and withdrawal bodies hold a complete first balance and a cut second one. Both
    // staying at their seeds shows that neither is stored until both have been read.
    EXPECT_EQ(game.player["vm"], 30000);
    EXPECT_EQ(game.player["depositGold"], 0);
    EXPECT_EQ(game.depositSafeBoxPwd, "kept");
    EXPECT_EQ(game.newAvatar, "up.png");
    EXPECT_TRUE(taskEvents.empty());
}

TEST_F(NetBankTest, PasswordsNeverReachTheLog) {
    // Debug lets the most detailed messages into the capture, where a password would be likeliest
    // to turn up.
    engine::log::setLevel(engine::log::Level::Debug);
    // Dropped while disconnected, refused for a field, sent, and answered.
    Net.userWithdraw(1, kBankPassword, [](int) {});
    Net.userWithdraw(1LL << 33, kBankPassword, [](int) {});
    // The explicit length keeps the zero byte in the phone text, which gets the binding refused
    // while its password is in hand.
    Net.bingPhonReq(std::string("1\0", 2), kBindPassword, [](int) {});
    connect();
    bank::installReplies(server);
    Net.userWithdrawPasswd("", kBankPassword, 0, [](int) {});
    Net.userWithdraw(1, kBankPassword, [](int) {});
    // Begins with the known password and is then too long for its field, so a refusal message
    // quoting even the start of the value would be found.
    Net.userWithdraw(1, std::string(kBankPassword) + std::string(65536, 'p'), [](int) {});
    Net.bingPhonReq("13800138000", kBindPassword, [](int) {});
    Net.onUpdateUserInfo(nullptr, 1, 300, "", "", kAccountPassword);
    Net.updatePwd(1, "acct", kAccountPassword);
    // Exactly one withdrawal arrives although four were called: the first was made while
    // disconnected, and two were refused for the amount or the password length. Likewise one of
    // the two profile updates is refused, for gender 300.
    ASSERT_TRUE(pumpUntil([&] {
        return server.count(NET_CONFIG::MSG_REQ_WITHDRAW) == 1 && server.count(NET_CONFIG::MSG_REQ_UPDATE_USER) == 1;
    }));
    deliverAndSettle(NET_CONFIG::MSG_RESP_WITHDRAW, Bytes{1, 0});  // cut short: logged
    engine::log::setLevel(engine::log::Level::Info);
    // Guards the search below: with nothing captured, it would pass without proving anything.
    EXPECT_NE(log.find("refused"), std::string::npos);  // the refusals were logged
    for (const char* secret : {kBankPassword, kBindPassword, kAccountPassword}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
}

}  // namespace
