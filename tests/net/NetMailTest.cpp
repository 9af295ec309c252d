#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Http_url_config.h"
#include "config.h"
#include "engine/FileUtils.h"
#include "engine/ScratchFolder.h"
#include "game.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "support/NetFixture.h"
#include "support/NetPump.h"
#include "support/SceneQuery.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/MailScript.h"
#include "utils/CachedLists.h"

namespace mail = test_support::mail_script;
using nlohmann::json;
using test_support::TestGameServer;

namespace {

class NetMailTest : public test_support::NetFixture {
protected:
    NetMailTest() {
        Net.mailHooks.showPayNotice = [this](const std::string& content, int type) {
            popups.push_back(std::to_string(type) + " " + content);
        };
        Net.mailHooks.updateMyInfo = [this](bool refresh) { refreshes.push_back(refresh); };
        Net.mailHooks.localTimeText = [] { return std::string("2026-12-27 09:30:00"); };
        game.uid = 10001;
        game.player = {{"uid", 10001}, {"totalPay", 0}};
    }

    // Asks for the list and waits until its reply has been handled (every handled list
    // reply, refused ones aside, refreshes the display once).
    void fetchList() {
        const std::size_t before = refreshes.size();
        Net.getMailReq();
        ASSERT_TRUE(pumpUntil([&] { return refreshes.size() > before; }));
    }
    // Sends a frame and waits for the display refresh that handling it ends with.
    void deliver(int id, const Bytes& body) {
        const std::size_t before = refreshes.size();
        server.send(static_cast<std::uint16_t>(id), body);
        ASSERT_TRUE(pumpUntil([&] { return refreshes.size() > before; }));
    }
    static std::vector<int> ids(const json& list) {
        std::vector<int> out;
        for (const json& m : list) out.push_back(m.value("id", -1));
        return out;
    }

    test_support::ScopedWritableFolder folder;  // the mail store is the run's own
    std::vector<std::string> popups;
    std::vector<bool> refreshes;
};

TEST_F(NetMailTest, ListRequestIsAnEmptyFrameAndDroppedWhileDisconnected) {
    Net.getMailReq();  // not connected yet: dropped
    connect();
    Net.getMailReq();
    ASSERT_TRUE(pumpUntil([&] { return server.count(NET_CONFIG::MSG_REQ_EMAIL_LIST) >= 1; }));
    frame();
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_EMAIL_LIST), 1u);
    EXPECT_TRUE(server.requests().back().body.empty());

    // The login road asks for the list through its hook.
    ASSERT_TRUE(Net.loginHooks.getMailReq);
    Net.loginHooks.getMailReq();
    ASSERT_TRUE(pumpUntil([&] { return server.count(NET_CONFIG::MSG_REQ_EMAIL_LIST) == 2; }));
    EXPECT_TRUE(server.requests().back().body.empty());
}

TEST_F(NetMailTest, FirstListOnlyStoresAndLaterListsCountAndPopUpNewMailsOldestFirst) {
    auto box = mail::installReplies(server);
    game.unReadMailCount = 4;
    box->mails = {{115, 1, 0, "2026-12-20 08:00:00", "欢迎"},
                  {117, 0, 2, "2026-12-21 08:00:00", "充值成功 100"},
                  {116, 0, 7, "2026-12-20 09:00:00", "奖励"}};
    connect();

    // The first list of the run: nothing is new, nothing pops up, whatever it holds.
    fetchList();
    EXPECT_EQ(ids(game.mailInfo), (std::vector<int>{117, 116, 115}));
    EXPECT_EQ(game.mailInfo[2], (json{{"id", 115}, {"state", 1}, {"type", 0},
                                      {"recvTime", "2026-12-20 08:00:00"}, {"content", "欢迎"}}));
    EXPECT_EQ(game.lastMailId, 117);
    EXPECT_EQ(game.unReadMailCount, 4);
    EXPECT_TRUE(popups.empty());
    EXPECT_FALSE(game.addMailNotice);
    EXPECT_EQ(refreshes, std::vector<bool>{true});

    // Three new mails, one plain and two that open the popup, each with its own content.
    box->mails.push_back({118, 0, 0, "2026-12-22 08:00:00", "系统"});
    box->mails.push_back({120, 0, 7, "2026-12-24 08:00:00", "微博奖励"});
    box->mails.push_back({119, 0, 2, "2026-12-23 08:00:00", "充值成功 600"});
    fetchList();
    EXPECT_EQ(ids(game.mailInfo), (std::vector<int>{120, 119, 118, 117, 116, 115}));
    EXPECT_EQ(game.unReadMailCount, 7);
    EXPECT_EQ(popups, (std::vector<std::string>{"2 充值成功 600", "7 微博奖励"}));
    EXPECT_TRUE(game.addMailNotice);
    EXPECT_EQ(game.lastMailId, 120);

    // Newest not above lastMailId: nothing counts even with unread older mails in the list.
    game.addMailNotice = false;
    box->mails = {{119, 0, 2, "2026-12-23 08:00:00", "充值成功 600"}};
    fetchList();
    EXPECT_EQ(ids(game.mailInfo), std::vector<int>{119});
    EXPECT_EQ(game.lastMailId, 119);
    EXPECT_EQ(game.unReadMailCount, 7);
    EXPECT_EQ(popups.size(), 2u);
    EXPECT_FALSE(game.addMailNotice);

    // An empty list replaces the shown one and keeps lastMailId.
    box->mails.clear();
    fetchList();
    EXPECT_TRUE(game.mailInfo.is_array() && game.mailInfo.empty());
    EXPECT_EQ(game.lastMailId, 119);
}

TEST_F(NetMailTest, ListIsNewestFirstAndEqualTimesPutTheSmallerTypeFirst) {
    auto box = mail::installReplies(server);
    box->mails = {{1, 0, 7, "2026-12-01 10:00:00", "a"},
                  {2, 0, 0, "2026-12-01 10:00:00", "b"},
                  {3, 0, 3, "2026-12-02 10:00:00", "c"},
                  {4, 0, 2, "2026-12-01 10:00:00", "d"},
                  {5, 0, 1, "2025-12-31 23:59:59", "e"}};
    connect();
    fetchList();
    EXPECT_EQ(ids(game.mailInfo), (std::vector<int>{3, 2, 4, 1, 5}));
    EXPECT_EQ(game.lastMailId, 3);
}

TEST_F(NetMailTest, RefusedOrCutOffListLeavesEverythingAsItWas) {
    auto box = mail::installReplies(server);
    box->mails = {{50, 0, 0, "2026-12-01 10:00:00", "旧"}};
    game.unReadMailCount = 2;
    connect();
    fetchList();
    const json before = game.mailInfo;

    for (auto [code, text] : {std::pair<std::uint32_t, const char*>{19, "任务不存在"},
                              {4000, "获取邮件列表失败, 请重试"}}) {
        SCOPED_TRACE(text);
        box->refuseWith = code;
        Net.getMailReq();
        ASSERT_TRUE(pumpUntil([&, text = text] { return shows(text); }));
        EXPECT_EQ(game.mailInfo, before);
        EXPECT_EQ(game.lastMailId, 50);
        EXPECT_EQ(game.unReadMailCount, 2);
    }
    EXPECT_EQ(refreshes.size(), 1u);

    // A reply cut inside its second mail fails that frame only: the list stays, and the next
    // frame (a notice) is still handled.
    Bytes cut = mail::mailListBody({{60, 0, 2, "2026-12-05 10:00:00", "新一"}, {61, 0, 2, "2026-12-06 10:00:00", "新二"}});
    cut.resize(cut.size() - 3);
    server.send(NET_CONFIG::MSG_RESP_EMAIL_LIST, cut);
    deliver(NET_CONFIG::MSG_NOTIFY_ADD_EMAIL, mail::newMailBody(0, "之后"));
    ASSERT_EQ(game.mailInfo.size(), 2u);
    EXPECT_EQ(game.mailInfo[0]["content"], "之后");
    EXPECT_EQ(game.mailInfo[1], before[0]);
    EXPECT_EQ(game.lastMailId, 50);
    EXPECT_EQ(game.unReadMailCount, 3);
    EXPECT_TRUE(popups.empty());
}

TEST_F(NetMailTest, NoticeInsertsAtTheHeadCountsAndPopsUpPaymentMails) {
    connect();
    // Before any list: the notice starts one, and the unread count comes from the store.
    game.unReadMailCount.reset();
    utils::resetCachedLists();
    deliver(NET_CONFIG::MSG_NOTIFY_ADD_EMAIL, mail::newMailBody(0, "系统通知"));
    EXPECT_EQ(game.mailInfo, (json::array({{{"type", 0}, {"recvTime", "2026-12-27 09:30:00"}, {"content", "系统通知"}}})));
    EXPECT_EQ(game.unReadMailCount, 1);
    EXPECT_TRUE(game.addMailNotice);
    EXPECT_FALSE(game.notifyAddEmail);
    EXPECT_TRUE(popups.empty());
    EXPECT_EQ(game.player["totalPay"], 0);

    struct Case {
        std::uint8_t type;
        int totalPayBefore;
        int totalPayAfter;
    } cases[] = {{2, 0, 5}, {2, 3000, 3000}, {3, 0, 0}, {7, 0, 0}};
    int unread = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        game.player["totalPay"] = c.totalPayBefore;
        game.notifyAddEmail = false;
        game.addMailNotice = false;
        const std::string content = "内容" + std::to_string(c.type) + "/" + std::to_string(c.totalPayBefore);
        deliver(NET_CONFIG::MSG_NOTIFY_ADD_EMAIL, mail::newMailBody(c.type, content));
        EXPECT_EQ(game.mailInfo[0]["content"], content);
        EXPECT_EQ(game.mailInfo[0]["type"], c.type);
        EXPECT_FALSE(game.mailInfo[0].contains("id"));
        EXPECT_TRUE(game.notifyAddEmail);
        EXPECT_TRUE(game.addMailNotice);
        EXPECT_EQ(game.unReadMailCount, ++unread);
        EXPECT_EQ(popups.back(), std::to_string(c.type) + " " + content);
        EXPECT_EQ(game.player["totalPay"], c.totalPayAfter);
    }
    EXPECT_EQ(game.mailInfo.size(), 5u);
    EXPECT_EQ(popups.size(), 4u);
    EXPECT_TRUE(std::all_of(refreshes.begin(), refreshes.end(), [](bool r) { return r; }));
}

TEST_F(NetMailTest, ListAfterANoticeCreatedTheMailboxCountsOnlyOnceLastMailIdIsKnown) {
    auto box = mail::installReplies(server);
    game.unReadMailCount = 0;
    connect();
    // A notice makes mailInfo exist, but with no lastMailId yet the first list counts nothing.
    deliver(NET_CONFIG::MSG_NOTIFY_ADD_EMAIL, mail::newMailBody(0, "x"));
    box->mails = {{10, 0, 2, "2026-12-01 10:00:00", "付"}};
    fetchList();
    EXPECT_EQ(game.unReadMailCount, 1);
    EXPECT_TRUE(popups.empty());
    EXPECT_EQ(game.lastMailId, 10);
}

}  // namespace
