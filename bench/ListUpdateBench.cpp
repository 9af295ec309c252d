// One event on a long list, headless, at 50, 400 and 1,600 rows (or coins): the row that
// changed updated in place, and beside it, in the same run, the whole list made again as
// each event did before.
//   chat:    a new line at the end of a conversation kept at its length (the oldest dropped)
//   mail:    a tap on the middle mail, which opens or closes it
//   friends: the status notice of the middle friend, as the server sends it: it comes online
//            (moving to the top, renumbering the rows above it) and goes offline again; and
//            an online friend changing tables (no move); the notice with the frame after it
//   coins:   one coin thrown onto the chip layer of the hundred-player table
//   frame:   one frame of the friends screen with every row made, and the same frame with
//            all rows walked besides (what each frame did before it drew only the rows in view)
// Run with --benchmark_repetitions=N for medians.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "HeadlessStage.h"
#include "engine/Director.h"
#include "engine/Node.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hall/LayerMail.h"
#include "hundredTable/LayerHundredTable.h"
#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "sim/scripts/FriendScript.h"
#include "user/FriendChatLayer.h"
#include "user/LayerFriend.h"
#include "utils/CachedLists.h"

namespace {

using json = nlohmann::json;

constexpr std::int64_t kOwn = 10001;
constexpr std::int64_t kPal = 20000002;
constexpr std::int64_t kFriendBase = 30000000;

struct Stage : HeadlessStage {
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();

    Stage() {
        engine::Director::instance().runWithScene(scene);
        game.uid = kOwn;
        game.player = {{"uid", kOwn}, {"vm", 100'000}, {"nickname", "me"}, {"avatar", "0"}};
        game.tipLayer = display::addOverlay(*scene, 3);
        game.toastLayer = display::addOverlay(*scene, 4);
        clock.advance(0);
    }
    ~Stage() {
        scene = nullptr;
        utils::friendMsgList.clear();
        Net.reset();
        resetGame();
        engine::Director::instance().reset();
    }
    // Lets the removed nodes go between the measured events.
    void settle() { clock.advance(1.0 / 30); }
};

// --- chat ------------------------------------------------------------------------------

json chatLine(std::int64_t i) {
    return json::array({i % 3 ? kPal : kOwn, 1'700'000'000 + i, "第" + std::to_string(i) + "句：今晚一起打牌吗？"});
}

struct Chat : Stage {
    std::shared_ptr<FriendChatLayer> chat;
    std::int64_t next = 0;

    explicit Chat(std::int64_t lines) {
        game.friendList = json::array({{{"uid", kPal}, {"nickname", "朋友"}, {"avatar", "0"}, {"online", 1}}});
        json& store = utils::friendMsgList[kPal];
        store = json::array();
        for (; next < lines; ++next) store.push_back(chatLine(next));
        chat = FriendChatLayer::create(game.friendList[0]);
        game.FriendChatLayer = chat;
        game.tipLayer->addChild(chat, 1999);
        settle();
    }
    // A line arrives; the oldest goes, as the store's cap does.
    void arrive() {
        json& store = utils::friendMsgList[kPal];
        store.push_back(chatLine(next++));
        store.erase(store.begin());
    }
};

void BM_ChatNewLine(benchmark::State& state) {
    Chat c(state.range(0));
    for (auto _ : state) {
        c.arrive();
        c.chat->update();
        state.PauseTiming();
        c.settle();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(c.chat->shown().size());
}
BENCHMARK(BM_ChatNewLine)->Arg(50)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);

void BM_ChatNewLineRebuilt(benchmark::State& state) {
    Chat c(state.range(0));
    for (auto _ : state) {
        c.arrive();
        c.chat->rebuild();
        state.PauseTiming();
        c.settle();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(c.chat->shown().size());
}
BENCHMARK(BM_ChatNewLineRebuilt)->Arg(50)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);

// --- mail ------------------------------------------------------------------------------

struct Mail : Stage {
    std::shared_ptr<LayerMail> popup;

    explicit Mail(std::int64_t mails) {
        game.mailInfo = json::array();
        for (std::int64_t i = 0; i < mails; ++i)
            game.mailInfo.push_back({{"type", 1 + i % 5}, {"recvTime", "2026-12-28 18:00"},
                                     {"content", "恭喜您获得每日登录奖励，金币已发放到您的账户，请查收。"}, {"color", "ffcc00"}});
        popup = LayerMail::create();
        game.tipLayer->addChild(popup, 10);
        settle();
    }
};

void BM_MailTap(benchmark::State& state) {
    Mail m(state.range(0));
    const auto middle = static_cast<std::size_t>(state.range(0) / 2);
    for (auto _ : state) {
        m.popup->toggle(middle);
        state.PauseTiming();
        m.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MailTap)->Arg(50)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);

void BM_MailTapRebuilt(benchmark::State& state) {
    Mail m(state.range(0));
    const auto middle = static_cast<std::size_t>(state.range(0) / 2);
    for (auto _ : state) {
        state.PauseTiming();
        m.popup->toggle(middle);
        m.settle();
        state.ResumeTiming();
        m.popup->rebuildRows(m.popup->isOpen(middle) ? std::optional<std::size_t>(middle) : std::nullopt);
    }
}
BENCHMARK(BM_MailTapRebuilt)->Arg(50)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);

// --- friends ---------------------------------------------------------------------------

struct Friends : Stage {
    std::shared_ptr<LayerFriend> screen;

    // Offline friends with falling gold, then every row loaded, as scrolling to the end does.
    explicit Friends(std::int64_t count, bool online = false) {
        game.friendList = json::array({{{"uid", 1}, {"nickname", "客服"}, {"avatar", "-1"}, {"online", 1}}});
        for (std::int64_t i = 1; i < count; ++i)
            game.friendList.push_back({{"uid", kFriendBase + i}, {"nickname", "友" + std::to_string(i)},
                                       {"avatar", "0"}, {"gender", i % 2}, {"online", online ? 1 : 0},
                                       {"lastChatTs", 0}, {"vm", 1'000'000 - i}, {"tableId", 0},
                                       {"roomId", 0}, {"descr", "0"}});
        game.friendState = json::object();
        for (const json& r : game.friendList) game.friendState[std::to_string(r["uid"].get<std::int64_t>())] = r;
        screen = std::make_shared<LayerFriend>(1);
        game.tipLayer->addChild(screen, LayerFriend::kDialogZ);
        while (static_cast<std::int64_t>(screen->friendRowUids().size()) < count) {
            screen->friendView()->jumpToBottom();
            screen->releaseFriendRow(screen->friendRowUids().back(), 20, false);
        }
        settle();
    }
    json* record(std::int64_t uid) {
        for (json& r : game.friendList)
            if (r["uid"] == uid) return &r;
        return nullptr;
    }
    // The server's status notice for the friend, read and handled as the connection does.
    static void notice(std::int64_t uid, std::int32_t tableId, std::uint8_t online) {
        QXByteArray reader(test_support::friend_script::friendStatusBody(static_cast<std::int32_t>(uid), tableId, online));
        Net.notifyFriendStatus(reader);
    }
};

// The middle friend comes online, then goes offline: the notice, its record updated by the
// protocol client, and the screen's answer.
// The middle friend going online and offline by the notice. With `frameTimed`, the frame after
// it (which takes again the extents of what changed) is timed too.
void friendOnline(benchmark::State& state, bool frameTimed) {
    Friends f(state.range(0));
    const std::int64_t uid = kFriendBase + state.range(0) / 2;
    std::uint8_t online = 0;
    for (auto _ : state) {
        online = online ? 0 : 1;
        Friends::notice(uid, 0, online);
        if (!frameTimed) state.PauseTiming();
        f.settle();
        if (!frameTimed) state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(f.screen->friendRowUids().size());
}

// The reference: the same change with the whole list sorted and made again.
void friendOnlineRebuilt(benchmark::State& state, bool frameTimed) {
    Friends f(state.range(0));
    const std::int64_t uid = kFriendBase + state.range(0) / 2;
    for (auto _ : state) {
        state.PauseTiming();
        json& r = *f.record(uid);
        r["online"] = r["online"] == 1 ? 0 : 1;
        state.ResumeTiming();
        LayerFriend::onSort(game.friendList, "lastChatTs", "vm");
        f.screen->rebuildFriendRows();
        if (!frameTimed) state.PauseTiming();
        f.settle();
        if (!frameTimed) state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(f.screen->friendRowUids().size());
}

void BM_FriendOnline(benchmark::State& state) { friendOnline(state, false); }
BENCHMARK(BM_FriendOnline)->Arg(50)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);
void BM_FriendOnlineRebuilt(benchmark::State& state) { friendOnlineRebuilt(state, false); }
BENCHMARK(BM_FriendOnlineRebuilt)->Arg(50)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);
void BM_FriendOnlineAndFrame(benchmark::State& state) { friendOnline(state, true); }
BENCHMARK(BM_FriendOnlineAndFrame)->Arg(50)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);
void BM_FriendOnlineRebuiltAndFrame(benchmark::State& state) { friendOnlineRebuilt(state, true); }
BENCHMARK(BM_FriendOnlineRebuiltAndFrame)->Arg(50)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);

// Every friend online; the middle one moves between two tables and keeps its place.
void BM_FriendChangesTable(benchmark::State& state) {
    Friends f(state.range(0), true);
    const std::int64_t uid = kFriendBase + state.range(0) / 2;
    std::int32_t table = 0;
    for (auto _ : state) {
        table = table ? 0 : 10005;
        Friends::notice(uid, table, 1);
        state.PauseTiming();
        f.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FriendChangesTable)->Arg(50)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);

// A frame of the friends screen with every row made: the frame as it is now, drawing the
// rows in view; beside it the same frame with the list's rows all walked as well, as every
// frame walked them before.
void BM_FriendListFrame(benchmark::State& state) {
    Friends f(state.range(0));
    auto& director = engine::Director::instance();
    for (auto _ : state) director.frame();
    state.counters["rows"] = static_cast<double>(f.screen->friendRowUids().size());
}
BENCHMARK(BM_FriendListFrame)->Arg(50)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);

void BM_FriendListFrameAllRows(benchmark::State& state) {
    Friends f(state.range(0));
    auto& director = engine::Director::instance();
    auto& rows = f.screen->friendView()->innerContainer();
    for (auto _ : state) {
        director.frame();
        f.renderer->beginFrame({0, 0, 0, 255});
        rows.visit(*f.renderer, rows.parent()->nodeToWorldTransform(), 255);
        f.renderer->endFrame();
    }
    state.counters["rows"] = static_cast<double>(f.screen->friendRowUids().size());
}
BENCHMARK(BM_FriendListFrameAllRows)->Arg(50)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);

// --- coins -----------------------------------------------------------------------------

struct Coins : Stage {
    std::shared_ptr<LayerHundredTable> layer;

    explicit Coins(std::int64_t count) {
        layer = LayerHundredTable::create(scene.get());
        scene->addChild(layer, 1);
        game.curLayer = layer;
        for (std::int64_t i = 0; i < count; ++i) layer->addChipVms(1 + static_cast<int>(i % 6), 80'000, 1 + static_cast<int>(i % 4));
        settle();
    }
    ~Coins() { game.curLayer = nullptr; }
    // The coin just thrown leaves again, so the layer keeps its size.
    void dropNewest() {
        auto& coins = layer->chipLayer->children();
        if (!coins.empty()) coins.back()->removeFromParent();
    }
};

// A coin thrown, and the layer's children read as the next frame's draw reads them.
void BM_CoinThrown(benchmark::State& state) {
    Coins c(state.range(0));
    for (auto _ : state) {
        c.layer->addChipVms(3, 80'000, 2);
        benchmark::DoNotOptimize(c.layer->chipLayer->children().size());
        state.PauseTiming();
        c.dropNewest();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CoinThrown)->Arg(50)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);

// The same with the whole layer sorted again for the coin.
void BM_CoinThrownResorted(benchmark::State& state) {
    Coins c(state.range(0));
    for (auto _ : state) {
        auto coin = c.layer->addChipVms(3, 80'000, 2);
        coin->setLocalZOrder(coin->localZOrder());
        benchmark::DoNotOptimize(c.layer->chipLayer->children().size());
        state.PauseTiming();
        c.dropNewest();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CoinThrownResorted)->Arg(50)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);

}  // namespace
