// Every screen and popup of the client, each filled with the data that fills it most (long
// names, large numbers, full lists, Chinese texts), drawn off screen with the art set and
// looked at by the screen inspector: no text past its panel or the screen, no overlapping
// texts, no covered buttons, no taps through a modal, no labelled boxes, no stretched
// pictures and no faint text. The frames stay under build/test-output/screens/.

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <thread>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "Http_url_config.h"
#include "config.h"
#include "config_extend.h"
#include "broadcast/WidgetBroadCast.h"
#include "broadcast/LayerBroadRecord.h"
#include "dialog/Dialog.h"
#include "user/LayerFriendRelevant.h"
#include "dialog/UINetTip.h"
#include "entertainment/LayerLuckdrawHelp.h"
#include "entertainment/LayerLuckdrawRecord.h"
#include "entertainment/LayerPullBa.h"
#include "entertainment/PullBaHelp.h"
#include "dialog/DialogBack.h"
#include "dialog/DialogControlBack.h"
#include "dialog/LayerBackStay.h"
#include "dialog/LayerChoiceMode.h"
#include "dialog/LayerDialog.h"
#include "dialog/LayerGoldSell.h"
#include "dialog/LayerJJMarketHistory.h"
#include "dialog/LayerMoreDialog.h"
#include "dialog/LayerPop.h"
#include "dialog/LayerPopInfo.h"
#include "dialog/LayerSafeBoxDialog.h"
#include "dialog/LayerSafeBoxTable.h"
#include "dialog/LayerSettingPwd.h"
#include "dialog/LayerShare.h"
#include "dialog/LayerShareDialog.h"
#include "dialog/LayerShopDialog.h"
#include "dialog/LayerUnLoginSettingPwd.h"
#include "dialog/LayerVIPHelp.h"
#include "dialog/LayerVipDialog.h"
#include "dialog/NoticeBack.h"
#include "dialog/SafeBoxPwdBing.h"
#include "dialog/SafeBoxPwdForgot.h"
#include "dialog/SafeBoxPwdUpdate.h"
#include "dialog/SafeBoxWithdrawPwd.h"
#include "engine/EditBox.h"
#include "engine/FileUtils.h"
#include "engine/Sprite.h"
#include "game.h"
#include "hall/HallFixture.h"
#include "hall/LayerActivity.h"
#include "hall/LayerHelp.h"
#include "hall/LayerLoginRewards.h"
#include "hall/LayerNotice.h"
#include "hall/LayerRechargeActivities.h"
#include "hall/LayerHost.h"
#include "hall/LayerMail.h"
#include "hall/LayerMyBank.h"
#include "hall/LayerRank.h"
#include "hall/LayerSetting.h"
#include "hall/LayerShop.h"
#include "hall/LayerTask.h"
#include "hundredTable/HundredBets.h"
#include "hundredTable/HundredFixture.h"
#include "hundredTable/LayerHundredChat.h"
#include "hundredTable/LayerHundredHelp1.h"
#include "hundredTable/LayerHundredPanels.h"
#include "login/LayerAccountBind.h"
#include "login/LayerAccountManage.h"
#include "login/LayerAccountUpdate.h"
#include "login/LayerBingPhone.h"
#include "login/LayerChangePhone.h"
#include "login/LayerPwdForgot.h"
#include "login/LayerPwdUpdate.h"
#include "pay/LayerFirstPay.h"
#include "pay/LayerPay.h"
#include "pay/LayerPaySuccess.h"
#include "pay/LayerQuickPay.h"
#include "pay/LayerThirdDiamond.h"
#include "pay/PayAlert.h"
#include "sim/DevServerScripts.h"
#include "sim/TestHttpServer.h"
#include "sim/scripts/PullbaScript.h"
#include "libs/QXByteArray.h"
#include "net/Net.h"
#include "table/TableLottery.h"
#include "sim/operator/LobbyHttp.h"
#include "support/ArtStage.h"
#include "support/ScreenInspector.h"
#include "table/TableFixture.h"
#include "table/LayerChat.h"
#include "table/LayerLottery.h"
#include "table/TableOperate.h"
#include "privateTable/LayerCreatePrivateTable.h"
#include "privateTable/LayerEstablish.h"
#include "privateTable/LayerItemSelect.h"
#include "privateTable/LayerPrivateCode.h"
#include "privateTable/LayerPrivateList.h"
#include "privateTable/LayerPrivateRecord.h"
#include "user/AddFriendGiftLayer.h"
#include "user/FriendChatLayer.h"
#include "user/LayerChooseItem.h"
#include "user/LayerGift.h"
#include "user/LayerSalesGift.h"
#include "user/LayerUserInfo.h"
#include "utils/Avatar.h"
#include "utils/PlayRecord.h"
#include "utils/TableFunctions.h"
#include "user/LayerFriend.h"
#include "user/LayerMyInfo.h"
#include "utils/CachedLists.h"
#include "support/GameLayers.h"
#include "Tag.h"
#include "utils/UILoading.h"
#include "dialog/PlainScreen.h"
#include "engine/Device.h"
#include "engine/NativeHost.h"
#include "engine/Network.h"
#include "entertainment/FlashLight.h"
#include "entertainment/LayerLuckdraw.h"
#include "entertainment/LayerRunner.h"
#include "loader/LoadDevice.h"
#include "loader/LoadScene.h"
#include "startupdate/DialogBack.h"
#include "startupdate/SceneSplash.h"
#include "support/BuildPaths.h"
#include "support/SceneQuery.h"
#include "table/LayerComparePlay.h"
#include "table/LayerLotteryAnim.h"
#include "table/LayerPayAnim.h"
#include "table/TableControl.h"
#include "table/TableReady.h"
#include "tq_framework/net/HTTP.h"
#include "update/LayerLoading.h"
#include "update/LayerUpdate.h"
#include "user/LayerInteractive.h"

namespace {

using nlohmann::json;
using engine::NodePtr;

// Pictures the screens name that the art set does not draw yet; their labelled boxes are let
// pass until the art set has them.
const std::set<std::string> picturesAwaitingArt = {};

// Screens whose texts still stand out too little from the art behind them. Their contrast
// reports are printed, not failed; every other report fails on them as anywhere.
const std::set<std::string> contrastStillOpen = {
};

// Reports of what a screen means to do, each let pass on its screen only: the report's kind,
// and texts its node's path and the other node's path hold.
struct IntendedReport {
    // The screen name has to equal a ScreenCase name exactly, while node and other need only occur
    // somewhere inside the two paths of the report. The fragments should therefore be as narrow as
    // the case allows, or they let more through on that screen than was meant.
    const char* screen;
    test_support::InspectorReport::Kind kind;
    const char* node;
    const char* other;
};
const IntendedReport intendedReports[] = {
    // While free draws remain, a transparent cover over the multiple picker takes its touches
    // to tell the player that free draws have no multiple.
    {"wheel", test_support::InspectorReport::Kind::TouchCovered, "CheckBox", "pickerCover"},
    {"wheel-turning", test_support::InspectorReport::Kind::TouchCovered, "CheckBox", "pickerCover"},
    // The countdown before a hand stands over the middle of the table, on its own dark strip,
    // for a second at a time: it covers the room's name there.
    {"table-start-countdown", test_support::InspectorReport::Kind::TextOverlap, "LayerTable'LayerTable' / TTFLabel",
     "#10231"},
};

// A report passes when one row agrees in screen, kind and both path fragments. The overlap of the
// countdown with the text #10231 passes on table-start-countdown, for example, but the same
// overlap on table-mid-hand is still counted as a fault, because the screen name differs.
bool intended(const std::string& screen, const test_support::InspectorReport& r) {
    for (const IntendedReport& i : intendedReports)
        if (screen == i.screen && r.kind == i.kind && r.path.find(i.node) != std::string::npos &&
            r.other.find(i.other) != std::string::npos)
            return true;
    return false;
}

// Long texts and large numbers, as the server may send them.
constexpr const char* kLongName = "天下无敌的牌王大人";
constexpr std::int64_t kOwn = 10000001;
// Ten digits, beyond the range of a 32-bit integer: a screen that narrowed gold to int would show
// a wrong number, not just a shorter one.
constexpr std::int64_t kRichGold = 9'876'543'210;

// The uid here is kOwn, but the hall, card table and hundred-player bases write the uid of their
// own fixture over it after filling the game, so cases on those bases must not count on kOwn. The
// five gift counts line up with the five entries fillGame puts in game.giftConfig.
json fullestPlayer() {
    return {{"uid", kOwn},        {"nickname", kLongName},  {"vipType", 9},           {"vm", kRichGold},
            {"rm", 99'999},       {"ticket", 9'999},        {"charm", 999'999},       {"gender", 1},
            {"address", "黑龙江省哈尔滨市道里区"}, {"descr", "今天手气不错，大家一起来玩吧"}, {"contact", "13800000000"},
            {"wonCount", 99'999}, {"lostCount", 88'888},    {"highcards", {0x15, 0x2D, 0x01}},
            {"gift", {99, 99, 99, 99, 99}}, {"checkin", 1}, {"depositGold", 8'888'888'888}, {"avatar", "0"}};
}

// goodsValue is a whole-number division of the price: 1000 gives 10, and the 650 of goods 1011
// gives 6, not 6.5. The describe text is the id with a p before it, so 1003 becomes p1003.
// firstPay stays 0 except for the goods fillGame puts in game.firstGoodsConfig.
json goods(const std::string& id, int price, const std::string& name, int firstPay = 0) {
    return {{"goodsId", id}, {"price", price}, {"goodsName", name}, {"goodsName2", name}, {"remarkDesc", "多送一成"},
            {"remark", "限时优惠"}, {"describe", "p" + id}, {"isfirstpay", firstPay}, {"goodsValue", price / 100},
            {"vm", 30000}, {"giveDiamond", 10}, {"ticket", 5}};
}

// Four prices from 600 to 50000, not sorted by price, one of them no round hundred. The three
// LayerPay and LayerPay2 cases lay out this same list.
json payList() {
    return json::array({goods("1003", 1000, "10万金币"), goods("1002", 600, "6万金币"), goods("1007", 50000, "500万金币"),
                        goods("1011", 650, "6.5元礼包")});
}

// Fills the global game with the values a server would have sent, as large and long as the screens
// may get them. It relies on a game that was just reset, and it replaces CHANNEL_CONFIGS as a
// whole, so enterBase saves the switches before calling it. Bases and cases change single values
// afterwards, which is why it has to run before them.
void fillGame() {
    game.uid = kOwn;
    game.player = fullestPlayer();
    game.LoginThird = "f";
    game.PayThird = "f";
    game.configBase = {{"diamond_kf_tel", "客服电话：400-800-8000"},
                       {"diamond_bl_meno", "1元可兑换10钻石，钻石可兑换金币和道具"},
                       {"quickpaytips", "金币不足时#FFFFFF#充值6元#FFD200#\\n立得6万金币#FFFFFF"},
                       {"bindphone", 3000},
                       {"expressgold", 200},
                       {"cs_default", "您好，我是客服MM，充值或游戏问题请留言，我们会尽快回复您"}};
    game.quicknewConfig = json::array({goods("7001", 200, "2万金币"), goods("7002", 600, "6万金币"),
                                       goods("7003", 3000, "30万金币")});
    game.tgoodsConfig = json::array({goods("5001", 600, "60钻石"), goods("5002", 3000, "300钻石"),
                                     goods("5003", 10000, "1000钻石")});
    game.firstGoodsConfig = goods("1001", 100, "首充礼包", 1);
    // The array index is the VIP level, so the nineteen entries must stay in order and start at
    // level 0. Level 9, the vipType of the filled player, gets maxsavegold 1'000'000 * 10 =
    // 10,000,000, logingivegold 9000 and raffleticketnum 10.
    game.vip = json::array();
    for (int level = 0; level <= 18; ++level)
        game.vip.push_back({{"maxsavegold", 1'000'000 * (level + 1)}, {"logingivegold", 1000 * level},
                            {"raffleticketnum", level + 1}});
    // Has to follow the assignment of game.configBase above, which replaces the whole object and
    // would drop this key.
    game.configBase["loginRewards"] = json::array({1000, 2000, 3000, 4000, 5000, 6000, 8000});
    game.player["lotterydrownum"] = 99;
    game.player["todayLoginTimes"] = 2;
    game.player["days"] = 7;
    game.player["firstGoods"] = 1;
    const char* prizes[] = {"100金币", "话费50元", "500金币", "奖券10张", "汽车", "1000金币",
                            "2000金币", "游艇", "5000金币", "奖券50张", "1万金币", "500万金币"};
    // Prize ids run from 13 to 24, and the key is the id as text. For s = 12 this makes entry 24,
    // with type 12 % 5 + 1 = 3 and the last of the prize names. The wheel cases depend on these
    // ids: they draw 24 and list 24 down to 15.
    for (int s = 1; s <= 12; ++s)
        game.drawConfig[std::to_string(12 + s)] = {{"id", 12 + s}, {"type", s % 5 + 1}, {"value", s}, {"name", prizes[s - 1]}};
    // picture goes into nothing but the file name, so 11 gives texture/task/task_11.png; it has no
    // tie to the task id. count and times are both 9999, which makes the progress text wide.
    auto task = [](int id, int type, int state, const char* name, int picture) {
        return json{{"taskid", id}, {"type", type}, {"state", state}, {"att", 7}, {"name", name},
                    {"descr", "完成对局"}, {"count", 9999}, {"times", 9999}, {"vm", 999'999},
                    {"url", "texture/task/task_" + std::to_string(picture) + ".png"}};
    };
    game.taskList = json::array({task(1100, 2, 1, "每日对局一百局", 1), task(1101, 2, 0, "每日胜利五十局", 2),
                                 task(1102, 2, 2, "每日登录领取奖励", 3), task(1103, 2, 0, "每日看牌比牌", 5),
                                 task(1104, 2, 0, "每日赠送礼物", 8), task(1105, 2, 0, "每日充值", 11),
                                 task(1000, 1, 2, "绑定帐号", 1), task(1200, 3, 1, "百战百胜", 1),
                                 task(1201, 3, 0, "豹子达人", 2)});
    // Derived from taskList, so it has to be built after the list is complete. The numbers of
    // taskNumTb below agree with the list as well: types 2 and 3 have one task in state 1 each,
    // and type 1 has none. A change to the list's states has to be carried over there by hand.
    game.taskTypeList = utils::getTableListType(game.taskList, "type");
    game.taskNumTb = {{1, 0}, {2, 1}, {3, 1}};
    // Five gifts, one for each count in the player's gift array. The sale price is half of the
    // buying price: 3000 sells for 1500 and 600000 for 300000.
    game.giftConfig = json::array();
    for (int price : {3000, 10000, 60000, 300000, 600000})
        game.giftConfig.push_back({{"buygold", price}, {"sellgold", price / 2}, {"charm", 1}});
    // The types run from 1 to 7 and start again at 1 for the eighth mail, so seven types appear in
    // one list. unReadMailCount is set by hand to the same 8 and has to be changed together with
    // the loop.
    game.mailInfo = json::array();
    for (int i = 0; i < 8; ++i)
        game.mailInfo.push_back({{"type", 1 + i % 7}, {"recvTime", "2026-12-27 10:00:00"},
                                 {"content", "您充值的600钻石已到账，感谢您对游戏的支持，祝您游戏愉快"}});
    game.unReadMailCount = 8;
    // Starting from an empty object means that a switch missing from the loop below is absent, and
    // not left over from the client's defaults. The share-sheet case later replaces this object
    // again with switches of its own.
    CHANNEL_CONFIGS = json::object();
    // Every switch that adds to a screen on: the fullest lists.
    for (const char* on : {"TICKET_MARKET", "GOLD_MARKET", "TOOLS_MARKET", "ALIPAY_FLAG", "WECHAT_FLAG", "UNION_PAY", "CREDIT_PAY", "HUAFEI_PAY",
                           "IOSPAY_FLAG", "NOTICE_FLAG", "MORE_BUTTONS_FLAG", "ACTIVITY_FLAG"})
        CHANNEL_CONFIGS[on] = true;
}

json friendRecord(std::int64_t uid, const std::string& name, int online) {
    return {{"uid", uid}, {"nickname", name}, {"avatar", "0"}, {"gender", 1}, {"online", online}, {"vm", kRichGold},
            {"level", 1}, {"tableId", 1001}};
}

// The entry from keFuRecord comes first and the eight made here follow it, so friendList[1] is uid
// 20000001; friend-chat relies on that place. friendState holds the same records under the uid
// written as decimal text, and so has to be built after the list is complete. The online value
// alternates between 0 and 1, starting with 0.
void fillFriends() {
    game.friendList = json::array({utils::keFuRecord()});
    for (int i = 0; i < 8; ++i) game.friendList.push_back(friendRecord(20000001 + i, kLongName, i % 2));
    game.friendState = json::object();
    for (const json& r : game.friendList) game.friendState[std::to_string(r["uid"].get<std::int64_t>())] = r;
    game.enemyList = json::array();
    for (int i = 0; i < 6; ++i) game.enemyList.push_back(friendRecord(30000001 + i, kLongName, 1));
}

// What a screen opens over. Own: the screen runs its own scene (start-up).
enum class Base { Plain, Hall, Login, Table, Hundred, Own };

// One row of the table of screens. The name is also the picture's file name and, with underscores
// for dashes, part of the test's name, so it must be unique and hold nothing but letters, digits
// and dashes. show runs after the base is up and the nodes already present have been noted.
struct ScreenCase {
    const char* name;
    Base base;
    // Puts the screen up; returns its modal layer (nullptr for a full scene).
    std::function<NodePtr()> show;
    // Seconds that go by between show and the picture, on top of any time show itself lets pass.
    // Cases that must catch a movement at a certain point set their own value, such as 0.3 for
    // table-gift-flying.
    double settle = 0.6;
};

// Hands the node back, so a case can add and return its modal layer in one expression. The overlay
// has to exist by then; the plain base makes it through addGameLayers, and the hall base fails
// when there is none.
NodePtr onTip(NodePtr node, int z = 999) {
    game.tipLayer->addChild(node, z);
    return node;
}
NodePtr onAlert(NodePtr node, int z = 0) {
    game.alertLayer->addChild(node, z);
    return node;
}
// Returned by a screen shown through a call that does not hand the popup back: the popup is
// then the newest subtree the call put on screen.
const NodePtr& newestPopup() {
    static const NodePtr marker = engine::Node::create();
    return marker;
}

// Hidden nodes are noted as well, so a layer that was there but invisible does not count as new
// when show makes it visible. The set holds bare pointers for comparing and keeps nothing alive.
void collectNodes(engine::Node& node, std::set<const engine::Node*>& out) {
    out.insert(&node);
    for (const auto& child : node.children()) collectNodes(*child, out);
}

// The popup after the player has typed into each of its boxes, whose text then turns black.
NodePtr typedIntoEveryBox(NodePtr popup) {
    std::vector<engine::EditBox*> boxes;
    std::function<void(engine::Node&)> find = [&](engine::Node& node) {
        if (auto* box = dynamic_cast<engine::EditBox*>(&node)) boxes.push_back(box);
        for (const auto& child : node.children()) find(*child);
    };
    find(*popup);
    for (engine::EditBox* box : boxes) {
        box->attachWithIME();
        box->insertText("13800138000");
        box->detachWithIME();
    }
    return popup;
}

// The last-drawn node of the scene that was not there before, whose parent was.
NodePtr newSubtree(engine::Node& node, const std::set<const engine::Node*>& before) {
    NodePtr found;
    for (const auto& child : node.children()) {
        if (!child->isVisible()) continue;
        if (!before.count(child.get())) found = child;
        else if (auto inner = newSubtree(*child, before)) found = inner;
    }
    return found;
}

// The last thing put on the overlays (for popups shown through a static helper).
NodePtr lastOverlayChild() {
    for (const NodePtr& layer : {game.alertLayer, game.tipLayer})
        if (layer && !layer->children().empty()) return layer->children().back();
    return nullptr;
}

constexpr std::int64_t kNow = 1'700'000'000;

// All eight rooms carry the long name and the large stakes. Room 4 belongs to kOwn, and the odd
// indexes need a password, so privateRooms()[1] can serve both as the search result and as the
// room of the password dialog.
json privateRooms() {
    json list = json::array();
    for (int i = 0; i < 8; ++i)
        list.push_back({{"owner", i == 4 ? kOwn : 20100 + i}, {"tableId", 5001 + i}, {"playerCount", 5},
                        {"cellVm", 100'000}, {"needpwd", i % 2}, {"expireTime", 3600}, {"endTime", kNow + 3600},
                        {"minVm", 10'000'000}, {"tableName", "夜猫子俱乐部的超长房间名字"}});
    return list;
}

json otherPlayer() {
    return {{"uid", 20000002}, {"nickname", kLongName}, {"vipType", 9}, {"vm", kRichGold}, {"rm", 99'999},
            {"ticket", 9'999}, {"gender", 0}, {"charm", 999'999},
            {"address", "上海市浦东新区陆家嘴环路一千号的一栋很高的楼"},
            {"descr", "一个很长很长的个性签名，长到一行放不下，所以会来回滚动"}, {"gift", {99, 99, 99, 99, 99}}};
}

// game.rank gets three keys for a kind: for kind 1 the twelve rows under "1", a time under "ts1"
// and a number under "rank1", which is 3 for kind 1 and 0 for kinds 2 and 4. The time is taken
// from the real clock, one hour ahead, so it still lies in the future while the case runs.
void rankLists() {
    const std::int64_t later = static_cast<std::int64_t>(std::time(nullptr)) + 3600;
    game.rank = json::object();
    for (int kind : {1, 2, 4}) {
        const std::string k = std::to_string(kind);
        game.rank[k] = test_support::lobby_http::sampleRows(kind, 12);
        game.rank["ts" + k] = later;
        game.rank["rank" + k] = kind == 1 ? 3 : 0;
    }
}

// The stage of the running case, for screens that must be seen part-way through their
// animation (a turning wheel, a flying gift): `pass` lets that much time go by on its clock.
test_support::ArtStage* runningStage = nullptr;
// The frame before the jump lets what was just added start at the old time, and the frame after it
// brings the scene to the new one. Without the first frame, a node added a moment ago could meet
// the whole jump in its first update.
void pass(double seconds) {
    runningStage->env.director.frame();
    runningStage->env.clock.advance(seconds);
    runningStage->env.director.frame();
}

// The operator's content server of the case, for screens whose lists only come over HTTP.
std::unique_ptr<test_support::TestHttpServer> contentServer;

// Runs frames on real time as well until `done`, so the content server's replies arrive.
bool pumpUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < limit) {
        runningStage->env.clock.advance(1.0 / 30);
        runningStage->env.director.frame();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// The desktop host the start-up screens ask (channel, version); one per case.
std::unique_ptr<engine::DesktopNativeHost> startupHost;

// The splash as it opens the application, after the first seconds; `arrange` scripts the host
// before the scene starts (a download's answer).
void runSplash(const std::string& loginThird,
               const std::function<void(engine::DesktopNativeHost&)>& arrange = nullptr) {
    LayerUpdate::reset();
    game.LoginThird = loginThird;
    game.VerType = "n";
    VERSION_HOST = "2.2";
    startupHost = std::make_unique<engine::DesktopNativeHost>(engine::Director::instance().scheduler(),
                                                              engine::Device::shared());
    game.nativeHost = startupHost.get();
    if (arrange) arrange(*startupHost);
    engine::Director::instance().replaceScene(SceneSplash::create());
    pass(3);
}

// The answer of the version check that finds a newer package (forced or not).
json newerPackage(bool forced) {
    return {{"host", "2.3"},
            {"hostUrl", "http://127.0.0.1:1/p.apk"},
            {"strong_src", "http://127.0.0.1:1/p.apk"},
            {"strong_flag", forced ? 1 : 0},
            {"strong_size", 98 * 1024 * 1024},
            {"strong_md5", "0"},
            {"Update_msg", "发现新版本%s，安装包%s，现在下载吗？"},
            {"Max_hot_detail", "更新内容：新的牌桌和大厅，比牌更快，签到转盘每天免费抽奖一次"}};
}

// The download of a forced update answered by the Android host after a second.
void androidDownload(engine::DesktopNativeHost& host, const std::string& answer) {
    engine::Device::shared().setPlatform("android");
    host.script("common/InstallApkBridge", "downFile", engine::NativeResult{true, nullptr}, json(answer), 1);
}

// The updater's loading scene at `percent`, with the alert of the updater when one is given.
NodePtr runLoadScene(int percent, std::optional<loader_device::Alert> alert) {
    auto scene = LoadScene::create(startupParams(), [] {});
    engine::Director::instance().replaceScene(scene);
    pass(0.1);
    scene->onLoaderEvent("progress", percent);
    if (!alert) return NodePtr();
    loader_device::showAlert(*alert);
    return testsupport::findByName(*scene, LoadScene::kAlertName);
}

// The lucky wheel with its winners' list filled and nothing asked of a server.
std::shared_ptr<LayerLuckdraw> openWheel() {
    for (const char* key : {"BULLWHEEL_URL", "DIAMON_LUCKBULL_URL", "LUCKDRAW_URL", "BULLWHEEL_RECORD_URL"})
        HTTP_URL_CONFIG.erase(key);
    game.drawVersion = 2;
    game.luckdrawResponse = json::array();
    for (int i = 0; i < 3; ++i)
        game.luckdrawResponse.push_back(
            {{"user_id", 30001 + i}, {"headerpic", "0"}, {"nickname", kLongName}, {"wingold", 99'999'999}});
    auto wheel = LayerLuckdraw::create();
    onTip(wheel, 99);
    return wheel;
}

// The seat record's position on the wire of a location at the table.
json posOf(int location) { return table_test::runningTable()->seat(location)->value("pos", json()); }

// The stay offer with the largest counts and the longest time text.
BackStayOffer fullestOffer() {
    BackStayOffer offer;
    offer.taskId = 1100;
    offer.jushu = 99;
    offer.time = "59分59秒钟";
    offer.taskNum = 99;
    offer.activityNum = 99;
    offer.cb1 = [] {};
    offer.cb2 = [] {};
    return offer;
}

// The table is built on the first call and shared by the instantiation and the coverage test.
// Building it runs none of the show functions, so these may rely on a filled game and a running
// scene, but not on anything another case did. A case returns its modal layer, nullptr for a full
// scene, or newestPopup() when the call that opens the popup gives nothing back. A new screen
// class needs a case here and a row in screenOfClass.
const std::vector<ScreenCase>& screens() {
    static const std::vector<ScreenCase> all = {
        // --- the lobby and its screens ---
        {"lobby", Base::Hall, [] { return NodePtr(); }},
        {"lobby-entertainment", Base::Hall,
         [] {
             if (auto hall = std::dynamic_pointer_cast<LayerHall>(game.curLayer)) hall->showEntertainmentView();
             return NodePtr();
         }},
        {"help-rules", Base::Hall, [] { return onTip(LayerHelp::create()); }},
        {"help-questions", Base::Hall,
         [] {
             auto s = LayerHelp::create();
             onTip(s);
             // Index 0 is the page of help-rules, so the other pages need a switch once the layer
             // is on the scene. The rank and chat picker cases reach their second and third pages
             // in the same way.
             s->tabs()->setSelectedIndex(1);
             return NodePtr(s);
         }},
        {"help-gold", Base::Hall,
         [] {
             auto s = LayerHelp::create();
             onTip(s);
             s->tabs()->setSelectedIndex(2);
             return NodePtr(s);
         }},
        {"rank-charm", Base::Hall,
         [] {
             // The lists have to be in game.rank before the layer is created, so that it finds
             // them there when it opens.
             rankLists();
             return onTip(LayerRank::create(), 99);
         }},
        {"rank-wealth", Base::Hall,
         [] {
             rankLists();
             auto s = LayerRank::create();
             onTip(s, 99);
             s->tabs()->setSelectedIndex(1);
             return NodePtr(s);
         }},
        {"rank-diamonds", Base::Hall,
         [] {
             rankLists();
             auto s = LayerRank::create();
             onTip(s, 99);
             s->tabs()->setSelectedIndex(2);
             return NodePtr(s);
         }},
        {"task", Base::Hall, [] { return onTip(LayerTask::create(1)); }},
        {"task-achievements", Base::Hall, [] { return onTip(LayerTask::create(2)); }},
        {"sign-in", Base::Hall, [] { return onTip(LayerLoginRewards::create(7, nullptr)); }},
        {"sign-in-diamond", Base::Hall,
         [] {
             // Takes lotterydrownum from the 99 of fillGame down to 0, so that this case and
             // sign-in between them show the layer in both states. The change ends with the case,
             // because the game is reset before the next one.
             game.player["lotterydrownum"] = 0;
             game.player["checkin"] = 1;
             return onTip(LayerLoginRewards::create(9, nullptr));
         }},
        {"notices", Base::Hall,
         [] {
             HTTP_URL_CONFIG.erase("NOTICE_URL");  // the cached notices show without asking
             // The two notices differ in form: one has a title that ends in three numbers and
             // contents of three lines, the other has a button: part in its contents. Both forms
             // are thus laid out in one picture.
             utils::setNoticeTxt(
                 json::array({{{"title", "更新公告255,200,80"},
                               {"contents", "新版本已上线\n新增每日签到转盘，每天登录都可以免费抽奖一次\n修复了若干问题"}},
                              {{"title", "玩家群"}, {"contents", "欢迎加入玩家群\n领取礼包button:加入0,20"}}}),
                 5);
             return onTip(LayerNotice::create());
         }},
        {"promotion", Base::Hall, [] { return onTip(LayerRechargeActivities::create("source"), 998); }},
        {"task-invite", Base::Hall, [] { return onTip(LayerTask::create(3)); }},
        {"settings", Base::Hall, [] { return onTip(LayerSetting::create()); }},
        {"mail", Base::Hall,
         [] {
             auto mail = LayerMail::create();
             onTip(mail);
             mail->toggle(0);
             return NodePtr(mail);
         }},
        {"activity", Base::Hall, [] { return onTip(LayerActivity::create()); }},
        {"new-version", Base::Hall,
         [] {
             game.newHost = "2.3";
             game.VerType = "n";
             return onTip(LayerHost::create(nullptr, nullptr));
         }},
        {"share-sheet", Base::Hall,
         [] {
             // Replaces all the switches of fillGame with the six share targets, so the sheet is
             // at its fullest. Nothing has to be put back here, since TearDown restores the
             // client's own switches from savedSwitches_.
             CHANNEL_CONFIGS = {{"SHARE_WEIBO", true}, {"SHARE_QZONE", true}, {"SHARE_WECHATMOMENTS", true},
                                {"SHARE_WECHAT", true}, {"SHARE_QQ", true}, {"SHARE_SMS", true}};
             return onTip(dialog::LayerShare::create(), 1000);
         }},
        {"invite-code", Base::Hall, [] { return onTip(dialog::LayerShareDialog::create(nullptr)); }},
        {"more-menu", Base::Hall, [] { return onTip(LayerMoreDialog::create(nullptr, 0)); }},
        {"shop", Base::Hall, [] { return onTip(LayerShop::create()); }},
        {"shop-vip", Base::Hall, [] { return onTip(LayerShop::create(2)); }},
        {"shop-market", Base::Hall,
         [] {
             // The market's list comes over HTTP, so a local server answers it. The route is
             // registered for the path /market, while the URL the client gets carries a query
             // after it. Server and URL must be ready before the shop opens on this page, as the
             // request may go out at once. The reply is an object whose msg holds twelve offers.
             contentServer = std::make_unique<test_support::TestHttpServer>();
             json offers = json::array();
             for (int i = 0; i < 12; ++i)
                 offers.push_back({{"user_id", 30001 + i}, {"nickname", kLongName}, {"gold", 9'999'999'999},
                                   {"diamond", 99'999}, {"msg", "诚心出售，价格实惠，先到先得"}, {"ordercode", "JB" + std::to_string(i)}});
             contentServer->route("GET", "/market", test_support::TestHttpReply{200, {}, "text/plain", json{{"msg", offers}}.dump()});
             HTTP_URL_CONFIG["JINBI_INTER_URL"] = contentServer->url("/market?m=Jinbiinter");
             auto shop = LayerShop::create(3);
             onTip(shop);
             // The node tagged WAITING stands on the shop while the request is open, so its
             // absence is the sign that the reply has been handled and the rows are there.
             pumpUntil([&] { return !shop->getChildByTag(TAG::WAITING); });
             return NodePtr(shop);
         }},
        {"shop-tickets", Base::Hall,
         [] {
             game.jiangquan = json::array();
             // Name and number grow with the index: the eighth ticket costs 8 * 999'999 =
             // 7,999,992 and is named for 800, the widest row of the list.
             for (int i = 1; i <= 8; ++i)
                 game.jiangquan.push_back(
                     {{"id", i}, {"names", "移动话费充值卡" + std::to_string(i * 100) + "元"}, {"nums", i * 999'999}, {"pic", ""}});
             return onTip(LayerShop::create(4));
         }},
        {"vip-help", Base::Plain, [] { return onTip(LayerVIPHelp::create()); }},
        {"gold-sell", Base::Plain, [] { return onTip(LayerGoldSell::create(nullptr)); }},
        {"market-history", Base::Plain, [] { return onTip(LayerJJMarketHistory::create()); }},
        {"shop-notice", Base::Plain, [] { return onTip(LayerShopDialog::create("您的金币不足，请先充值后再购买此商品", 1)); }},
        {"choice-mode", Base::Plain, [] { return onTip(LayerChoiceMode::create(nullptr)); }},
        {"back-stay", Base::Plain, [] { return onTip(LayerBackStay::create(1, nullptr, 1)); }},
        {"vip-notice", Base::Plain, [] { return onTip(LayerVipDialog::create("您的VIP等级不足，充值后即可升级为VIP5")); }},
        // --- bank ---
        {"bank-access", Base::Plain, [] { return onTip(LayerMyBank::create()); }},
        // The fee of every level, as the development server's VIP table has them: the longest
        // rules text the transfer page shows.
        {"bank-transfer", Base::Plain,
         [] {
             // The rate drops by one every two levels and stops at 1: levels 0 and 1 give 5, level
             // 2 gives 4, and levels from 8 up give 1, since 5 - 18 / 2 would be -4 at the top. It
             // is written into game.vip before the bank opens, because fillGame leaves it out.
             for (std::size_t level = 0; level < game.vip.size(); ++level)
                 game.vip[level]["transfergoldrate"] = std::max(1, 5 - static_cast<int>(level) / 2);
             auto bank = LayerMyBank::create();
             onTip(bank);
             bank->selectTab(2);
             return NodePtr(bank);
         }},
        {"bank-notice", Base::Plain, [] { return onTip(LayerSafeBoxDialog::create(nullptr, "成功存入金币8,888,888,888")); }},
        {"bank-set-password", Base::Plain, [] { return onTip(SafeBoxPwdBing::create(nullptr)); }},
        {"bank-change-password", Base::Plain, [] { return onTip(SafeBoxPwdUpdate::create(nullptr)); }},
        {"bank-withdraw-password", Base::Plain, [] { return onTip(SafeBoxWithdrawPwd::create(kRichGold, nullptr)); }},
        {"bank-sms-form", Base::Plain, [] { return onTip(SafeBoxPwdForgot::create(1)); }},
        {"bank-reset", Base::Plain, [] { return onTip(LayerSettingPwd::create(1, nullptr, "123456")); }},
        {"account-reset", Base::Plain, [] { return onTip(LayerSettingPwd::create(2, nullptr, "123456")); }},
        {"forgot-password", Base::Plain,
         [] { return onTip(LayerUnLoginSettingPwd::create(3, nullptr, nullptr, "13800138000", "123456")); }},
        {"table-withdraw", Base::Plain, [] { return onTip(LayerSafeBoxTable::create()); }},
        // --- dialogs ---
        {"dialog", Base::Plain, [] { return onTip(Dialog::create("网络连接已断开，请检查您的网络设置后重新连接")); }},
        {"dialog-two-buttons", Base::Plain,
         [] {
             return onTip(DialogBack::create([] {}, "您确定要离开牌桌吗？离开后本局将由系统代打", std::string("取消"), [] {}));
         }},
        {"control-dialog", Base::Plain,
         [] { return onTip(DialogControlBack::create([] {}, "是否花费200金币发送表情给对方？", 1, [] {})); }},
        {"notice-back", Base::Plain, [] { return onTip(NoticeBack::create([] {}, "您已被踢出房间，请选择其他房间继续游戏")); }},
        {"notice-go-there", Base::Plain,
         [] {
             // LayerDialog::create is given its parent and adds itself there, so the dialog must
             // not go through onTip as well: a node can have one parent. The two notices after
             // this one work the same way.
             return NodePtr(LayerDialog::create(game.tipLayer, "您的金币太多了，请前往更高级的场次继续游戏吧", LayerDialog::kGoThere));
         }},
        {"notice-recharge", Base::Plain,
         [] { return NodePtr(LayerDialog::create(game.tipLayer, "金币不足，请充值后再来游戏", LayerDialog::kRecharge)); }},
        {"notice-confirm", Base::Plain,
         [] { return NodePtr(LayerDialog::create(game.tipLayer, "确定要花费8,888,888金币购买此商品吗？", LayerDialog::kConfirm)); }},
        {"friend-request", Base::Plain,
         [] {
             return onTip(LayerFriendRelevant::create(nullptr, nullptr, "拒绝", "同意",
                                                      std::string("玩家") + kLongName + "请求加你为好友"));
         }},
        {"pop", Base::Plain, [] { return onTip(LayerPop::create()); }},
        {"net-tip", Base::Plain, [] { return onTip(UINetTip::create()); }},
        {"horn-record", Base::Plain,
         [] {
             game.broadRecord = json::array();
             for (int i = 0; i < 20; ++i)
                 game.broadRecord.push_back({{"type", 2}, {"nickname", kLongName}, {"msg", "今晚八点比赛，大家一起来玩吧，好运连连"}});
             return onTip(LayerBroadRecord::create(1));
         }},
        {"horn-record-typed", Base::Plain, [] { return typedIntoEveryBox(onTip(LayerBroadRecord::create(1))); }},
        {"slot-machine", Base::Plain, [] { return onTip(LayerPullBa::create(), 99); }},
        {"slot-machine-help", Base::Plain, [] { return onTip(PullBaHelp::create(), 1000); }},
        {"wheel-help", Base::Plain, [] { return onTip(LayerLuckdrawHelp::create(), 1000); }},
        {"wheel-record", Base::Plain, [] { return onTip(LayerLuckdrawRecord::create(), 1000); }},
        {"pop-info", Base::Plain,
         [] { return onTip(LayerPopInfo::create(std::string("恭喜获得"), std::string("8,888,888金币"), std::string("已放入您的账户"))); }},
        // --- pay ---
        {"pay-prices", Base::Plain, [] { return onTip(LayerPay::create({payList(), 1, 1, "", nullptr})); }},
        {"pay-names", Base::Plain, [] { return onTip(LayerPay::create({payList(), 2, 2, "", nullptr})); }},
        {"pay-single", Base::Plain, [] { return onTip(LayerPay2::create({payList(), 1, 1, "", nullptr})); }},
        {"first-pay", Base::Plain, [] { return onTip(LayerFirstPay::create("")); }},
        {"quick-pay", Base::Plain, [] { return onTip(LayerQuickPay::create("")); }},
        {"diamond-list", Base::Plain, [] { return onTip(LayerThirdDiamond::create("")); }},
        {"pay-notice", Base::Plain,
         [] {
             // show hands nothing back, so the popup is picked up from the overlay it was added
             // to. The pay alert below does the same.
             LayerPaySuccess::show("恭喜您充值成功，6万金币已到账！", 2);
             return lastOverlayChild();
         }},
        {"pay-alert", Base::Plain,
         [] {
             PayAlert::show("支付成功", "恭喜您，订单已成功!", "OK");
             return lastOverlayChild();
         }},
        // --- own info, friends ---
        {"info-basic", Base::Plain, [] { return onTip(std::make_shared<LayerMyInfo>(1), LayerMyInfo::kPopupZ); }},
        {"info-property", Base::Plain, [] { return onTip(std::make_shared<LayerMyInfo>(2), LayerMyInfo::kPopupZ); }},
        {"info-messages", Base::Plain, [] { return onTip(std::make_shared<LayerMyInfo>(3), LayerMyInfo::kPopupZ); }},
        {"friends", Base::Plain,
         [] {
             fillFriends();
             return onTip(std::make_shared<LayerFriend>(1), LayerFriend::kDialogZ);
         }},
        {"friend-chat", Base::Plain,
         [] {
             fillFriends();
             onTip(std::make_shared<LayerFriend>(1), LayerFriend::kDialogZ);
             // Index 0 is the entry from keFuRecord, so index 1 is the first of the made friends.
             // A message is a triple of sender uid, time and text; the second one carries kOwn and
             // so belongs to the player's side of the chat. The list is stored under the numeric
             // uid, and before the chat layer is created, so the layer opens with three messages.
             const json pal = game.friendList[1];
             utils::friendMsgList[pal["uid"].get<std::int64_t>()] =
                 json::array({{pal["uid"], 1'766'900'000, "晚上一起打牌吗？"},
                              {kOwn, 1'766'900'060, "好啊，八点老地方见"},
                              {pal["uid"], 1'766'900'120, "这句话比较长，要超过六十个宽度单位才会折到第二行去显示出来，你看到了吗？"}});
             return onTip(FriendChatLayer::create(pal), 1999);
         }},
        {"gift-picker", Base::Plain, [] { return onAlert(LayerGift::create(LayerGift::kGift, 2, 1, 20000002)); }},
        {"expression-picker", Base::Plain,
         [] { return onTip(LayerGift::create(LayerGift::kPaidExpression, 2, 1, 20000002)); }},
        {"add-friend", Base::Plain, [] { return onTip(AddFriendGiftLayer::create(json{{"uid", 20000002}})); }},
        {"sell-gifts", Base::Plain, [] { return onAlert(LayerSalesGift::create(json{99, 99, 99, 99, 99})); }},
        {"clear-eggs", Base::Plain, [] { return onAlert(LayerChooseItem::create({2}, nullptr)); }},
        {"card-own", Base::Plain, [] { return onTip(std::make_shared<LayerUserInfo>(true, game.player, 5)); }},
        {"card-other", Base::Plain,
         [] { return onTip(std::make_shared<LayerUserInfo>(false, otherPlayer(), 2, kOwn, "", nullptr, 1)); }},
        // --- login ---
        {"login", Base::Login, [] { return NodePtr(); }},
        // --- account ---
        {"bind-phone", Base::Plain, [] { return onTip(LayerBingPhone::create(std::make_shared<LayerMyInfo>())); }},
        {"password-forgot", Base::Plain,
         [] { return onTip(LayerPwdForgot::create(engine::LayerColor::create({0, 0, 0, 150}), engine::Layer::create())); }},
        {"password-update", Base::Plain, [] { return onTip(LayerPwdUpdate::create()); }},
        {"profile", Base::Plain, [] { return onTip(LayerAccountUpdate::create(std::make_shared<LayerMyInfo>())); }},
        {"account-bind", Base::Plain, [] { return onTip(LayerAccountBind::create(0, [] {}, std::make_shared<LayerMyInfo>())); }},
        {"account-manage", Base::Plain, [] { return onTip(LayerAccountManage::create()); }},
        {"change-phone", Base::Plain, [] { return onTip(LayerChangePhone::create()); }},
        // The same forms once the player has typed into every box.
        {"bind-phone-typed", Base::Plain,
         [] { return typedIntoEveryBox(onTip(LayerBingPhone::create(std::make_shared<LayerMyInfo>()))); }},
        {"password-forgot-typed", Base::Plain,
         [] {
             return typedIntoEveryBox(
                 onTip(LayerPwdForgot::create(engine::LayerColor::create({0, 0, 0, 150}), engine::Layer::create())));
         }},
        {"password-update-typed", Base::Plain, [] { return typedIntoEveryBox(onTip(LayerPwdUpdate::create())); }},
        {"profile-typed", Base::Plain,
         [] { return typedIntoEveryBox(onTip(LayerAccountUpdate::create(std::make_shared<LayerMyInfo>()))); }},
        {"account-bind-typed", Base::Plain,
         [] { return typedIntoEveryBox(onTip(LayerAccountBind::create(0, [] {}, std::make_shared<LayerMyInfo>()))); }},
        {"change-phone-typed", Base::Plain, [] { return typedIntoEveryBox(onTip(LayerChangePhone::create())); }},
        {"table-withdraw-typed", Base::Plain, [] { return typedIntoEveryBox(onTip(LayerSafeBoxTable::create())); }},
        {"invite-code-typed", Base::Hall,
         [] { return typedIntoEveryBox(onTip(dialog::LayerShareDialog::create(nullptr))); }},
        // --- private tables ---
        {"private-list", Base::Plain,
         [] {
             auto list = LayerPrivateList::create();
             onTip(list, 99);
             game.privateList = privateRooms();
             // No server fills the list here, so the rooms are put into game.privateList by hand
             // and initList is called in place of the reply. The order matters: the call has to
             // find the rooms already there.
             list->initList();
             return NodePtr(list);
         }},
        {"private-search", Base::Plain,
         [] {
             auto list = LayerPrivateList::create();
             onTip(list, 99);
             game.privateList = privateRooms();
             // The result of a search is a list of its own, here with one room, while
             // game.privateList still holds all eight.
             list->initSearchList(json::array({privateRooms()[1]}));
             return NodePtr(list);
         }},
        {"private-password", Base::Plain, [] { return onTip(LayerPrivateCode::create(privateRooms()[1]), 1999); }},
        {"private-create", Base::Plain, [] { return onTip(LayerCreatePrivateTable::create()); }},
        {"private-establish", Base::Plain, [] { return onTip(LayerEstablish::create(privateTable::defaultValues())); }},
        {"private-picker", Base::Plain,
         [] {
             auto dialog = LayerCreatePrivateTable::create();
             onTip(dialog);
             auto picker = LayerItemSelect::create("底注", {100, 300, 500, 1000, 3000}, nullptr, nullptr);
             dialog->addChild(picker, 99);
             // The picker and not the dialog below it is returned, so the dialog counts as what
             // lies under the modal layer.
             return NodePtr(picker);
         }},
        {"private-record", Base::Plain,
         [] {
             utils::setPlayRecord(json::array({
                 {0, kNow, kLongName, "今天手气不错，再来一局，大家都别走啊"},
                 {3, kNow + 60, json::array({{kLongName, 20002, 9'999'999}, {kLongName, 10001, -9'999'999}})},
                 {4, kNow + 60, "本局输了9,999,999金币", -9'999'999},
                 {4, kNow + 120, "本局赢了9,999,999金币", 9'999'999},
             }));
             // Drops the copy in memory, so the layer loads the entries from the file just saved
             // and not from what the test handed over.
             utils::resetPlayRecord();
             return onTip(LayerPrivateRecord::create());
         }},
        // --- the card table ---
        {"table-mid-hand", Base::Table, [] { return NodePtr(); }},
        {"table-raise-picker", Base::Table,
         [] {
             auto* t = table_test::runningTable();
             TableOperate::onAddVmClick(*t);
             // onAddVmClick does not hand the picker back but leaves it in the table's layerAddVm,
             // so it is read from there.
             return t->layerAddVm;
         }},
        {"table-words-twice", Base::Table,
         [] {
             auto* t = table_test::runningTable();
             const auto seats = t->seatedLocations();
             // The Table base has already let seats[2] say a sentence. This second one comes at
             // the same seat while the first may still be on show, which is what the case is
             // about.
             t->showChatWords(seats[2], 0, "快点吧，我等到花儿都谢了");
             return NodePtr();
         }},
        {"table-broadcast", Base::Table,
         [] {
             TableBroadCast::addToTable();
             if (auto ticker = std::dynamic_pointer_cast<WidgetBroadCast>(game.tableBroad))
                 ticker->update({{"type", 2}, {"nickname", kLongName}, {"msg", "今晚八点比赛，大家一起来玩吧"}});
             return NodePtr();
         }},
        {"table-compare-picker", Base::Table,
         [] {
             auto* t = table_test::runningTable();
             // With a minRound of 3, for example, curRound becomes 4 before the click. The click
             // opens its picker without returning it, hence newestPopup().
             t->curRound = t->minRound + 1;
             TableOperate::onCompareCardClick(*t);
             return newestPopup();
         }},
        {"table-menu", Base::Table,
         [] {
             table_test::runningTable()->showMenu();
             return newestPopup();
         }},
        {"table-card-chart", Base::Table,
         [] {
             table_test::runningTable()->onHelpClick();
             return newestPopup();
         }},
        {"table-chat-faces", Base::Table, [] { return onTip(LayerChat::create(nullptr), 1000); }},
        {"table-chat-phrases", Base::Table,
         [] {
             auto picker = LayerChat::create(nullptr);
             onTip(picker, 1000);
             picker->tabs()->setSelectedIndex(1);
             return NodePtr(picker);
         }},
        {"table-chat-record", Base::Table,
         [] {
             auto picker = LayerChat::create(nullptr);
             onTip(picker, 1000);
             picker->tabs()->setSelectedIndex(2);
             return NodePtr(picker);
         }},
        {"table-lottery", Base::Table, [] { return onTip(LayerLottery::create()); }},
        {"table-lottery-result", Base::Table,
         [] {
             // Single fields are changed, so the deltaTime and betsTotal that the Table base set
             // stay in place. The values have to be there before the layer is created.
             game.lotteryInfo["status"] = 0;
             game.lotteryInfo["cardtype"] = 4;
             game.lotteryInfo["cards"] = {0x1C, 0x1B, 0x15};
             game.lottery["prizeSum"] = 2;
             return onTip(LayerLottery::create());
         }},
        // --- the hundred-player table ---
        {"hundred-table", Base::Hundred, [] { return NodePtr(); }},
        {"hundred-rules", Base::Hundred,
         [] {
             auto* t = hundred_test::runningHundred();
             // The panel is given the table as its parent and adds itself, so it needs no onTip.
             // hundred-leave-seated opens the same class with other arguments, 1 and true.
             return NodePtr(LayerHundredHelp1::create(t->self(), std::nullopt, false));
         }},
        {"hundred-leave-seated", Base::Hundred,
         [] { return NodePtr(LayerHundredHelp1::create(hundred_test::runningHundred()->self(), 1, true)); }},
        {"hundred-chat", Base::Hundred,
         [] {
             namespace ID = NET_BANKERROOM_CONFIG;
             // The messages come in through Net's events, as a server's would, and before the chat
             // is opened, so the panel meets a record of twelve long lines.
             for (int i = 0; i < 12; ++i)
                 Net.dispatchEvent(ID::GAME_CHAT_INFO_EVENT,
                                   {{"uid", 30101}, {"gender", 1}, {"nickname", kLongName}, {"avatar", "1.png"},
                                    {"content", std::string(kLongName) + ":庄家好运，我跟地门一手大的看看能不能翻身"}});
             hundred_test::runningHundred()->openChat();
             return newestPopup();
         }},
        {"hundred-leave", Base::Hundred,
         [] {
             hundred_test::runningHundred()->openLeaveNotice(true);
             return newestPopup();
         }},
        {"hundred-settlement", Base::Hundred,
         [] {
             auto* t = hundred_test::runningHundred();
             json list = json::array();
             // Players with an even index win 99,999,999 and those with an odd index lose
             // 9,999,999, so both signs appear three times. jsData must be filled before
             // showSettlement is called, which takes no arguments and works from the table's own
             // data.
             for (int i = 0; i < 6; ++i)
                 list.push_back({{"changeVm", i % 2 ? -9'999'999 : 99'999'999}, {"nickname", kLongName}, {"uid", i + 1}});
             t->jsData = {{"changeVm", 99'999'999}, {"bankerChangeVm", -999'999'999}, {"playJSList", list}};
             t->showSettlement();
             return newestPopup();
         }},
        {"hundred-banker-queue", Base::Hundred,
         [] {
             namespace ID = NET_BANKERROOM_CONFIG;
             json list = json::array();
             for (int i = 0; i < 12; ++i)
                 list.push_back({{"uid", 30200 + i}, {"nickname", kLongName}, {"vm", kRichGold + i}, {"vip", 9},
                                 {"avatar", "1.png"}});
             // The queue reaches the table as an event first, and the panel is opened on it
             // afterwards. The gold rises by one from row to row, so the twelve rows can be told
             // apart although their names are equal.
             Net.dispatchEvent(ID::SZ_BANKER_EVENT, {{"bankList", list}});
             hundred_test::runningHundred()->openBankerList();
             return newestPopup();
         }},
        {"hundred-pool", Base::Hundred,
         [] {
             namespace ID = NET_BANKERROOM_CONFIG;
             Net.dispatchEvent(ID::GAME_LOTTERY_EVENT, {{"cbType", 1}, {"winVm", 999'999'999}, {"cardType", 5}, {"uid", 3},
                                                        {"nickname", kLongName}, {"avatar", "3.png"},
                                                        {"totleLottery", kRichGold}});
             hundred_test::runningHundred()->openPool();
             return newestPopup();
         }},
        {"hundred-standing-players", Base::Hundred,
         [] {
             namespace ID = NET_BANKERROOM_CONFIG;
             // Here the panel is opened first and its list sent to it afterwards, the other way
             // round from the banker queue and the pool.
             hundred_test::runningHundred()->toggleOffsitPlayers();
             json players = json::array();
             for (int i = 0; i < 12; ++i)
                 players.push_back({{"gold", kRichGold}, {"nickname", kLongName}, {"headerpic", "2.png"}});
             Net.dispatchEvent(ID::OFFSITPLAYER, {{"count", 12}, {"index", 1}, {"playerDatas", players}});
             return newestPopup();
         }},
        {"hundred-trend-chart", Base::Hundred,
         [] {
             namespace ID = NET_BANKERROOM_CONFIG;
             json rows = json::array();
             // A row has four fields: the first alternates between 0 and 1, the second is true in
             // rows 2, 5, 8 and so on, the third is 1, and the last is true in row 0 alone. Row 2,
             // for example, is 0, true, 1, false, so numbers and booleans stand side by side.
             for (int r = 0; r < 20; ++r) rows.push_back({r % 2, (r + 1) % 3 == 0, 1, r == 0});
             Net.dispatchEvent(ID::GAME_CHART_EVENT, rows);
             hundred_test::runningHundred()->openChart();
             return newestPopup();
         }},
        // --- the lucky wheel ---
        {"wheel", Base::Plain, [] { return NodePtr(openWheel()); }},
        {"wheel-turning", Base::Plain,
         [] {
             auto wheel = openWheel();
             // 24 has to be an id in game.drawConfig, whose keys run from 13 to 24. The picture
             // falls 2.5 + 0.6 = 3.1 seconds after the start, as the settle time comes on top of
             // the time passed here.
             wheel->luckdraw(24, 10, false, {});
             pass(2.5);
             return NodePtr(wheel);
         }},
        {"wheel-prize", Base::Plain,
         [] {
             auto wheel = openWheel();
             // Entry 24 has the longest kind of prize name, and 10 is passed along with it. The
             // popup is a child of the wheel and is returned as the modal layer, so the wheel's
             // own buttons lie under it.
             auto prize = SpriteFlashLight::create(game.drawConfig["24"], 10, nullptr);
             wheel->addChild(prize, LayerLuckdraw::kPopupZ);
             return NodePtr(prize);
         }},
        {"wheel-ten-prizes", Base::Plain,
         [] {
             auto wheel = openWheel();
             // Ten ids, all of them within the 13 to 24 that fillGame defines, so a name is found
             // for each prize in the list.
             auto prizes = LayerRunner::create({24, 23, 22, 21, 20, 19, 18, 17, 16, 15}, nullptr);
             wheel->addChild(prizes, LayerLuckdraw::kPopupZ);
             return NodePtr(prizes);
         }},
        // --- start-up ---
        {"loader", Base::Own, [] { return runLoadScene(99, std::nullopt); }},
        {"loader-no-network", Base::Own,
         [] { return runLoadScene(37, loader_device::Alert{"网络错误", "当前无可用的网络连接，请检查后再重试！", {"重试"}, nullptr}); }},
        {"loader-mobile-data", Base::Own,
         [] {
             return runLoadScene(0, loader_device::Alert{"温馨提示", "发现新的资源包需要下载，建议您立即下载。\n大小：999.99M",
                                                         {"取消", "下载"}, nullptr});
         }},
        {"splash", Base::Own,
         [] {
             runSplash("f");
             return NodePtr();
         }},
        {"splash-external-login", Base::Own,
         [] {
             runSplash("t");
             return NodePtr();
         }},
        {"splash-exit-prompt", Base::Own,
         [] {
             runSplash("f");
             testsupport::pressBack();
             // The back key opens the prompt, and the splash layer keeps it in popview. The layer
             // is reached through the running scene, because runSplash does not return the scene
             // it made.
             auto splash = std::dynamic_pointer_cast<SceneSplash>(engine::Director::instance().runningScene());
             return splash ? splash->layer()->popview : NodePtr();
         }},
        {"update-available", Base::Own,
         [] {
             runSplash("f");
             // The answer of the version check is handed straight to the updater, so no request is
             // needed. Nothing is returned as modal: after five more seconds the scene is
             // inspected as a whole.
             LayerUpdate::shared()->checkUpdate_(newerPackage(false));
             pass(5);
             return NodePtr();
         }},
        {"update-size-limit", Base::Own,
         [] {
             runSplash("f");
             // The network type changes after the splash is up and before the check, so the check
             // meets a forced package of 98 MB on mobile data. The updater does not return its
             // dialog, so the last DialogBack found on the running scene is taken. TearDown resets
             // the network type.
             engine::Network::shared().setType(engine::NetworkType::Mobile3G);
             LayerUpdate::shared()->checkUpdate_(newerPackage(true));
             const auto dialogs =
                 testsupport::findAll<startupdate::DialogBack>(*engine::Director::instance().runningScene());
             return dialogs.empty() ? NodePtr() : NodePtr(dialogs.back());
         }},
        {"update-downloading", Base::Own,
         [] {
             runSplash("f");
             LayerUpdate::shared()->checkUpdate_(newerPackage(true));
             // No answer to the download is scripted here, unlike in update-ready and
             // update-failed, so the loading layer is seen in the middle of its work.
             pass(10);
             return NodePtr(LayerUpdate::shared()->loading());
         }},
        {"update-ready", Base::Own,
         [] {
             runSplash("f", [](engine::DesktopNativeHost& host) {
                 // The answer is registered through arrange, so the host knows it and the platform
                 // is android before the splash is created. It arrives one second after the call,
                 // and the 1.5 seconds below go beyond that, so the loading layer is seen once the
                 // file is there.
                 androidDownload(host, R"({"status":1,"filePath":"/data/update.apk"})");
             });
             LayerUpdate::shared()->checkUpdate_(newerPackage(true));
             pass(1.5);
             return NodePtr(LayerUpdate::shared()->loading());
         }},
        {"update-failed", Base::Own,
         [] {
             runSplash("f", [](engine::DesktopNativeHost& host) { androidDownload(host, R"({"status":0})"); });
             LayerUpdate::shared()->checkUpdate_(newerPackage(true));
             // Two seconds reach past the scripted second, so the failure has arrived by then, and
             // the popup the updater put up is read from popview.
             pass(2);
             return LayerUpdate::shared()->popview();
         }},
        // --- at the card table ---
        {"table-start-countdown", Base::Table,
         [] {
             TableReady::startStartCountdown();
             return NodePtr();
         }},
        {"table-kick-notice", Base::Table,
         [] {
             auto* t = table_test::runningTable();
             const auto seats = t->seatedLocations();
             // seats[2] exists because the Table base demands three seated players. A kick of this
             // seat stays a notice at the table, so no modal layer is returned; table-kicked-out
             // sends the player's own position and looks for a popup on the overlays after a
             // second.
             TableControl::onKick(*t, {{"pos", posOf(seats[2])}, {"kickname", kLongName}, {"bekickname", kLongName}});
             return NodePtr();
         }},
        {"table-kicked-out", Base::Table,
         [] {
             auto* t = table_test::runningTable();
             TableControl::onKick(*t, {{"pos", posOf(LayerTable::kOwnLocation)}, {"kickname", kLongName}});
             pass(1);
             return lastOverlayChild();
         }},
        {"table-compare", Base::Table,
         [] {
             auto* t = table_test::runningTable();
             const auto seats = t->seatedLocations();
             // The opponent is the first seated location that is not the player's own: seats[0],
             // or seats[1] when the player sits at seats[0]. With the settle time added, the
             // picture falls 1.9 + 0.6 = 2.5 seconds into the animation.
             LayerComparePlay::play(*t, LayerTable::kOwnLocation, seats[0] == LayerTable::kOwnLocation ? seats[1] : seats[0],
                                    LayerTable::kOwnLocation, true);
             pass(1.9);
             return NodePtr();
         }},
        {"table-lottery-win", Base::Table,
         [] {
             game.lotteryInfo["status"] = 0;
             game.lotteryInfo["cardtype"] = 6;
             game.lotteryInfo["cards"] = {0x11, 0x21, 0x31};
             game.lottery["prizeSum"] = 99;
             // Ten digits of winnings, the widest number the result has to hold. The case sets a
             // settle time of 0.8 in place of 0.6, so the animation that plays over the layer has
             // gone a little further in the picture.
             game.lottery["lotteryOnwinGot"] = 9'999'999'999;
             return onTip(LayerLottery::create());
         },
         0.8},
        {"table-pay-badge", Base::Table,
         [] {
             // The gold is lowered after the table is up, so the badge is added for a player with
             // hardly any gold in place of the kRichGold the base gave him.
             game.player["vm"] = 100;
             LayerPayAnim::addToTable(*table_test::runningTable());
             return NodePtr();
         }},
        {"table-gift-flying", Base::Table,
         [] {
             auto* t = table_test::runningTable();
             const auto seats = t->seatedLocations();
             // With a settle time of 0.3 the gift is caught on its way from seats[0] to seats[2];
             // the default of 0.6 could show it after the flight.
             onTip(LayerInteractive::create(nullptr, seats[0], seats[2], 4, true, 1));
             return NodePtr();
         },
         0.3},
        {"table-expression-playing", Base::Table,
         [] {
             auto* t = table_test::runningTable();
             const auto seats = t->seatedLocations();
             onTip(LayerInteractive::create(nullptr, LayerTable::kOwnLocation, seats[0], 1, false, 0));
             return NodePtr();
         },
         1.2},
        {"slot-machine-rolling", Base::Plain,
         [] {
             // The plain base does not call Net.create(), unlike the hall and login bases, so it
             // is done here, where a reply is going to be read. The toast hook is set again after
             // it, in the same order as in enterBase.
             Net.create();
             Net.hooks.showToast = [](const std::string&) {};
             game.player["vm"] = kRichGold;
             auto machine = LayerPullBa::create();
             // Added directly because onTip takes no tag. The reply below is given to Net and not
             // to the machine, so the machine has to be on the overlay under its known tag by
             // then.
             game.tipLayer->addChild(machine, 99, LayerPullBa::TAG_SLOT_MACHINE);
             machine->onStart();
             // The steps follow a real round: the player starts, the body of the server's reply is
             // read from a byte array, and 2.5 seconds pass with the rolls turning. Starting comes
             // first, or the reply would meet a machine that has not asked for one.
             QXByteArray reply(test_support::pullba_script::beginBody({0x01, 0x1D, 0x2C}, 3, 6, 0));
             Net.respPullbaBegin(reply);
             pass(2.5);
             return NodePtr(machine);
         }},
        // The two VIP cards with their pictures from the picture server, as the development
        // server publishes them.
        {"shop-item-mall", Base::Hall,
         [] {
             // The server has to exist before the loop, which registers one route per card and
             // writes the matching URL into game.svip. The pictures are read from the art set and
             // sent as they are. id counts along and scales the numbers: the week card gets 20000
             // gold, nums 7 and pay 1200, the month card 40000, 14 and 2400.
             contentServer = std::make_unique<test_support::TestHttpServer>();
             game.svip = json::array();
             int id = 1;
             for (const char* card : {"svip_week", "svip_month"}) {
                 std::ifstream in(test_support::artSetFolder() + "texture/shop/" + card + ".png", std::ios::binary);
                 const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
                 const std::string path = std::string("/mall/") + card + ".png";
                 contentServer->route("GET", path, test_support::TestHttpReply{200, {}, "image/png", bytes});
                 game.svip.push_back({{"id", id}, {"names", id == 1 ? "周卡" : "月卡"}, {"gold", 20000 * id},
                                      {"pic", contentServer->url(path)}, {"meno", "每天领取2万金币"}, {"nums", 7 * id},
                                      {"pay", 1200 * id}});
                 ++id;
             }
             auto shop = LayerShop::create(5);
             onTip(shop);
             // Waits until the nodes named picture have stopped showing the placeholder, which
             // tells that the downloads have arrived and been put in place. A node of that name
             // that is no Sprite counts as unfinished too, so the wait would then run to its
             // limit.
             pumpUntil([&] {
                 for (const auto& picture : testsupport::findAllByName(*shop, "picture"))
                     if (auto* s = dynamic_cast<engine::Sprite*>(picture.get()); !s || s->source() == utils::MALL_PLACEHOLDER)
                         return false;
                 return true;
             });
             return NodePtr(shop);
         }},
        {"table-lottery-entry", Base::Table,
         [] {
             TableLottery::initLotteryBtn(*table_test::runningTable());
             return NodePtr();
         }},
        // --- the stay offers on leaving ---
        {"back-stay-table-wins", Base::Plain, [] { return onTip(LayerBackStay::create(1, nullptr, 2, fullestOffer())); }},
        {"back-stay-table-online", Base::Plain,
         [] { return onTip(LayerBackStay::create(1, nullptr, 3, fullestOffer())); }},
        {"back-stay-table-games", Base::Plain, [] { return onTip(LayerBackStay::create(1, nullptr, 1, fullestOffer())); }},
        {"back-stay-hall-first-pay", Base::Plain,
         [] { return onTip(LayerBackStay::create(2, nullptr, 1, fullestOffer())); }},
        {"back-stay-hall-tasks-activities", Base::Plain,
         [] { return onTip(LayerBackStay::create(2, nullptr, 2, fullestOffer())); }},
        {"back-stay-hall-rewards-activities", Base::Plain,
         [] { return onTip(LayerBackStay::create(2, nullptr, 3, fullestOffer())); }},
        {"back-stay-hall-rewards", Base::Plain, [] { return onTip(LayerBackStay::create(2, nullptr, 4, fullestOffer())); }},
        {"back-stay-hall-tasks", Base::Plain, [] { return onTip(LayerBackStay::create(2, nullptr, 5, fullestOffer())); }},
        // --- overlays ---
        {"loading-overlay", Base::Plain,
         [] { return NodePtr(UILoading::create(*game.tipLayer, std::nullopt, TAG::LOADING, 990)); }},
        {"plain-screen", Base::Plain,
         [] { return onTip(std::make_shared<dialog::PlainScreen>(std::string("每日活动") + kLongName)); }},
    };
    return all;
}

// Which entry of the table shows each screen class of the client (a class may be shown by
// several; one is named). The scan of the sources below finds the classes.
const std::map<std::string, std::string>& screenOfClass() {
    static const std::map<std::string, std::string> table = {
        {"LayerBroadRecord", "horn-record"},
        {"WidgetBroadCast", "lobby"},
        {"TableBroadCast", "table-broadcast"},
        {"UILoading", "loading-overlay"},
        {"Dialog", "dialog"},
        {"DialogBack", "dialog-two-buttons"},
        {"DialogControlBack", "control-dialog"},
        {"LayerBackStay", "back-stay"},
        {"LayerChoiceMode", "choice-mode"},
        {"LayerDialog", "notice-go-there"},
        {"LayerGoldSell", "gold-sell"},
        {"LayerJJMarketHistory", "market-history"},
        {"LayerMoreDialog", "more-menu"},
        {"LayerPop", "pop"},
        {"LayerPopInfo", "pop-info"},
        {"LayerSafeBoxDialog", "bank-notice"},
        {"LayerSafeBoxTable", "table-withdraw"},
        {"LayerSettingPwd", "bank-reset"},
        {"dialog::LayerShare", "share-sheet"},
        {"dialog::LayerShareDialog", "invite-code"},
        {"LayerShopDialog", "shop-notice"},
        {"LayerUnLoginSettingPwd", "forgot-password"},
        {"LayerVIPHelp", "vip-help"},
        {"LayerVipDialog", "vip-notice"},
        {"NoticeBack", "notice-back"},
        {"dialog::PlainScreen", "plain-screen"},
        {"SafeBoxPwdBing", "bank-set-password"},
        {"SafeBoxPwdForgot", "bank-sms-form"},
        {"SafeBoxPwdUpdate", "bank-change-password"},
        {"SafeBoxWithdrawPwd", "bank-withdraw-password"},
        {"UINetTip", "net-tip"},
        {"SpriteFlashLight", "wheel-prize"},
        {"LayerLuckdraw", "wheel"},
        {"LayerLuckdrawHelp", "wheel-help"},
        {"LayerLuckdrawRecord", "wheel-record"},
        {"LayerPullBa", "slot-machine"},
        {"LayerRunner", "wheel-ten-prizes"},
        {"PullBaHelp", "slot-machine-help"},
        {"SpritePullSlots", "slot-machine-rolling"},
        {"UIRollView", "slot-machine-rolling"},
        {"InvitePage", "task-invite"},
        {"LayerActivity", "activity"},
        {"LayerHall", "lobby"},
        {"LayerHelp", "help-rules"},
        {"LayerHost", "new-version"},
        {"LayerLoginRewards", "sign-in"},
        {"LayerMail", "mail"},
        {"LayerMyBank", "bank-access"},
        {"LayerNotice", "notices"},
        {"LayerRank", "rank-charm"},
        {"LayerRechargeActivities", "promotion"},
        {"LayerSetting", "settings"},
        {"LayerShop", "shop"},
        {"LayerTask", "task"},
        {"SceneHall", "lobby"},
        {"ShopItemPage", "shop-item-mall"},
        {"ShopMarketPage", "shop-market"},
        {"ShopVipPage", "shop-vip"},
        {"LayerHundredChat", "hundred-chat"},
        {"LayerHundredHelp1", "hundred-rules"},
        {"LayerHundredJS", "hundred-settlement"},
        {"LayerHundredList", "hundred-banker-queue"},
        {"LayerHundredPool", "hundred-pool"},
        {"LayerOffsitPlayer", "hundred-standing-players"},
        {"LayerTrendChart", "hundred-trend-chart"},
        {"LayerHundredTable", "hundred-table"},
        {"SceneHundredTable", "hundred-table"},
        {"LoadScene", "loader"},
        {"LayerAccountBind", "account-bind"},
        {"LayerAccountManage", "account-manage"},
        {"LayerAccountUpdate", "profile"},
        {"LayerBingPhone", "bind-phone"},
        {"LayerChangePhone", "change-phone"},
        {"LayerLogin", "login"},
        {"SceneLogin", "login"},
        {"LayerPwdForgot", "password-forgot"},
        {"LayerPwdUpdate", "password-update"},
        {"LayerFirstPay", "first-pay"},
        {"LayerPay", "pay-prices"},
        {"LayerPay2", "pay-single"},
        {"LayerPaySuccess", "pay-notice"},
        {"LayerQuickPay", "quick-pay"},
        {"LayerThirdDiamond", "diamond-list"},
        {"PayAlert", "pay-alert"},
        {"LayerCreatePrivateTable", "private-create"},
        {"LayerEstablish", "private-establish"},
        {"LayerItemSelect", "private-picker"},
        {"LayerPrivateCode", "private-password"},
        {"LayerPrivateList", "private-list"},
        {"LayerPrivateRecord", "private-record"},
        {"startupdate::DialogBack", "splash-exit-prompt"},
        {"LayerSplash", "splash"},
        {"SceneSplash", "splash"},
        {"LayerLoading", "update-downloading"},
        {"LayerAddVm", "table-raise-picker"},
        {"LayerChat", "table-chat-faces"},
        {"LayerComparePlay", "table-compare"},
        {"LayerCompareSelect", "table-compare-picker"},
        {"LayerLottery", "table-lottery"},
        {"LayerLotteryAnim", "table-lottery-win"},
        {"LayerPayAnim", "table-pay-badge"},
        {"LayerTable", "table-mid-hand"},
        {"SceneTable", "table-mid-hand"},
        {"TableLottery::Entry", "table-lottery-entry"},
        {"AddFriendGiftLayer", "add-friend"},
        {"FriendChatLayer", "friend-chat"},
        {"LayerChooseItem", "clear-eggs"},
        {"LayerFriend", "friends"},
        {"RowListView", "friends"},
        {"LayerFriendRelevant", "friend-request"},
        {"LayerGift", "gift-picker"},
        {"LayerInteractive", "table-gift-flying"},
        {"LayerMyInfo", "info-basic"},
        {"LayerSalesGift", "sell-gifts"},
        {"LayerUserInfo", "card-other"},
        {"LayerUserInfo::Panel", "card-other"},
    };
    return table;
}

// Node classes of the client that are not screens of their own, each with why.
const std::map<std::string, std::string>& notScreens() {
    static const std::map<std::string, std::string> table = {
        {"MainLayer", "base of the scenes' main layers; each main layer is in the table"},
        {"dialog::DialogFrame", "base of the dialogs: dim, box and outside taps"},
        {"dialog::PanelPopup", "base of the panel popups"},
        {"pay::PayPopup", "base of the pay popups"},
        {"PlayerInfoScreen", "base of the own-info, card and shop screens"},
        {"HundredPanel", "base of the hundred-player table's panels"},
        {"tq::BaseView", "framework base of views; nothing opens it"},
        {"tq::TQPushButton", "a button, drawn inside the screens"},
        {"tq::TQSlider", "a slider, drawn inside the screens"},
        {"tq::uihelper::GraySprite", "a greyed picture, drawn inside the screens"},
        {"tq::uihelper::ItemListView", "a list widget, drawn inside the screens"},
        {"tq::EventProxyWatch", "an invisible node that ties event listeners to a node's life"},
        {"display::TTFLabel", "a text label, drawn inside the screens"},
    };
    return table;
}

// The runtime class of a node, as the code names it ("dialog::LayerShare").
std::string classOf(const engine::Node& node) {
    const char* mangled = typeid(node).name();
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence std::free as the deleter. When it fails,
    // the mangled name is used, which matches no row of the table and so shows up as a missing
    // class.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string n = status == 0 && name ? name.get() : mangled;
    const std::string anonymous = "(anonymous namespace)::";
    // The scan of the sources leaves anonymous namespaces out as well, so a class declared in one
    // gets the same name from both sides. The search starts over after an erase, which also covers
    // several of them in one name.
    for (auto at = n.find(anonymous); at != std::string::npos; at = n.find(anonymous)) n.erase(at, anonymous.size());
    return n;
}

// The node itself is included, so calling this on a scene also yields the scene's class. Hidden
// nodes count too: the set tells what has been built into the tree and not what can be seen.
void classesIn(const engine::Node& node, std::set<std::string>& out) {
    out.insert(classOf(node));
    for (const auto& child : node.children()) classesIn(*child, out);
}

// Reads the sources under `root` and returns every class deriving, directly or through other
// classes of the client, from a node class of the engine; names are qualified with their
// namespaces ("startupdate::DialogBack").
std::set<std::string> screenClassesInSources(const std::string& root) {
    // The roots of the search, spelled as the client writes them in its base lists. An engine node
    // class that the client begins to derive from has to be added here, or the classes based on it
    // are not found.
    static const std::set<std::string> engineNodes = {
        "engine::Node",   "engine::Layer",     "engine::LayerColor", "engine::Scene",      "engine::Sprite",
        "engine::Label",  "engine::Button",    "engine::ScrollView", "engine::ListView",   "engine::PageView",
        "engine::Slider", "engine::CheckBox",  "engine::EditBox",    "engine::LoadingBar", "engine::ClippingNode",
        "engine::Scale9Sprite", "engine::ProgressTimer", "engine::LabelAtlas"};
    struct Declared {
        std::string name;
        std::vector<std::string> bases;
    };
    std::vector<Declared> declared;
    // Group 1 is the name, group 2 the text after the colon, and group 3 the opening brace, or
    // nothing when the line ends first. A line such as class A : public B { gives A, public B and
    // the brace. A plain forward declaration has no colon and does not match, and neither does
    // enum class, since the line has to begin with class or struct.
    const std::regex head(R"(^\s*(?:class|struct)\s+([A-Za-z_][\w:]*)\s*(?:final\s*)?:([^;{]*)(\{|$))");
    // Matches when the brace ends the line. An unnamed namespace gives an empty name, and a head
    // like a::b gives both parts as one entry, which one closing line takes off again. A namespace
    // alias has no brace and is not taken for an opening.
    const std::regex opens(R"(^\s*namespace\s*([\w:]*)\s*\{\s*$)");
    // The end of a namespace is recognised by the comment after the brace, with the brace at the
    // very start of the line. The sources have to keep to that form, because a namespace closed by
    // a bare brace would stay on the stack and lengthen the names of the classes after it in that
    // file.
    const std::regex closes(R"(^\}\s*//\s*namespace)");
    for (const auto& file : std::filesystem::recursive_directory_iterator(root)) {
        const std::string ext = file.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        std::ifstream in(file.path());
        // Begins empty for each file, so the namespaces of one file do not reach into the next.
        std::vector<std::string> spaces;
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (std::regex_search(line, m, opens)) {
                spaces.push_back(m[1]);
                continue;
            }
            if (std::regex_search(line, closes)) {
                if (!spaces.empty()) spaces.pop_back();
                continue;
            }
            if (!std::regex_search(line, m, head)) continue;
            const std::string name = m[1];
            std::string bases = m[2];
            // A list of bases may go on over the next lines.
            for (bool open = m[3] == "{"; !open && std::getline(in, line);) {
                // Without a brace, find returns npos, substr takes the whole line and the reading
                // goes on. With one, the text before it is added and the loop ends. The space
                // keeps the last word of one line apart from the first word of the next.
                const auto brace = line.find('{');
                bases += " " + line.substr(0, brace);
                open = brace != std::string::npos;
            }
            std::string qualified;
            // An anonymous namespace is on the stack as an empty string, so that its closing line
            // has something to take off, but it adds nothing to the name. A class in startupdate
            // with an anonymous namespace around it is still startupdate:: and its own name.
            for (const std::string& s : spaces)
                if (!s.empty()) qualified += s + "::";
            Declared d{qualified + name, {}};
            std::stringstream list(bases);
            std::string base;
            while (std::getline(list, base, ',')) {
                // Of the part between two commas the last word that is no access word and not
                // virtual is kept: public virtual engine::Layer yields engine::Layer. A part
                // without such a word is dropped.
                std::stringstream words(base);
                std::string word, last;
                while (words >> word)
                    if (word != "public" && word != "protected" && word != "private" && word != "virtual") last = word;
                if (!last.empty()) d.bases.push_back(last);
            }
            declared.push_back(std::move(d));
        }
    }
    // Gives what follows the last ::, so dialog::PanelPopup becomes PanelPopup; a name without ::
    // comes back unchanged.
    auto unqualified = [](const std::string& n) {
        const auto at = n.rfind("::");
        return at == std::string::npos ? n : n.substr(at + 2);
    };
    std::set<std::string> nodes, nodeNames;
    // The declarations stand in the order the files were read, so a class may come before its
    // base. The rounds go on until one of them adds nothing: with A : B listed before B :
    // engine::Layer, the first round takes B, the second takes A and the third ends the loop. It
    // has to end, because nodes grows with each further round and declared is finite.
    for (bool grew = true; grew;) {
        grew = false;
        for (const Declared& d : declared) {
            if (nodes.count(d.name)) continue;
            for (const std::string& b : d.bases)
                if (engineNodes.count(b) || (b.rfind("engine::", 0) != 0 && nodeNames.count(unqualified(b)))) {
                    // A base from the client is compared by its last part, because code inside a
                    // namespace may name it without the namespace. A base that begins with
                    // engine:: has to stand in engineNodes itself, so an engine class that is not
                    // listed there does not match through a client class of the same short name.
                    nodes.insert(d.name);
                    nodeNames.insert(unqualified(d.name));
                    grew = true;
                    break;
                }
        }
    }
    return nodes;
}

// GoogleTest finds this function by argument-dependent lookup and prints the case's name in its
// messages. Without it the parameter would appear as a dump of bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

// Runs one ScreenCase per test. enterBase builds the surroundings and keeps copies of the two
// global tables that cases change; TearDown writes these back and resets the other global state a
// case may have touched, since all of it outlives the test object.
class AllScreens : public ::testing::TestWithParam<ScreenCase> {
protected:
    // Runs after the test body, when the stage and its director are already gone. The order counts
    // in two places: tq::HTTP is reset before the content server it may still be talking to, and
    // game.nativeHost is cleared before startupHost destroys what it points to.
    void TearDown() override {
        runningStage = nullptr;
        tq::HTTP::reset();
        contentServer.reset();
        LayerUpdate::reset();
        loader_device::reset();
        game.nativeHost = nullptr;
        startupHost.reset();
        engine::Device::shared().reset();
        engine::Network::shared().reset();
        Net.reset();
        display::resetScenes();
        HundredBets::resetChipsData();
        utils::resetCachedLists();
        utils::resetPlayRecord();
        engine::FileUtils::shared().reset();
        CHANNEL_CONFIGS = savedSwitches_;
        HTTP_URL_CONFIG = savedUrls_;
        resetConfigExtend();
        resetGame();
    }

    // Puts up the base the screen opens over, with the game filled.
    bool enterBase(Base base, test_support::ArtStage& stage) {
        auto& env = stage.env;
        resetGame();
        Net.reset();
        utils::resetCachedLists();
        display::resetScenes();
        savedSwitches_ = CHANNEL_CONFIGS;
        savedUrls_ = HTTP_URL_CONFIG;
        // Nothing asks a server: the lists come from memory.
        for (const char* key : {"RAND_URL", "USER_CONFIG_URL", "YAOQINTMA_URL"}) HTTP_URL_CONFIG.erase(key);
        fillGame();
        // No server runs: requests the screens make are not answered, and say nothing of it.
        Net.hooks.showToast = [](const std::string&) {};
        switch (base) {
            case Base::Plain: {
                // A coloured scene with the overlays is enough for popups, so no network and no
                // scene module is started here. The frame makes the scene the running one before
                // its nodes are noted.
                auto scene = engine::Scene::create();
                scene->addChild(engine::LayerColor::create({40, 110, 70, 255}));
                test_support::addGameLayers(*scene);
                env.director.runWithScene(scene);
                env.director.frame();
                return true;
            }
            case Base::Hall: {
                Net.create();
                Net.hooks.showToast = [](const std::string&) {};
                SceneHall::registerModule();
                hall_test::setUpRooms();
                // The hall fixture's rooms go with a uid of their own, so it is written over kOwn
                // before the scene is built. game.player and game.uid both hold it and have to
                // agree.
                game.player["uid"] = hall_test::kOwnUid;
                game.uid = hall_test::kOwnUid;
                display::switchScene(display::kSceneHall);
                env.director.frame();
                // Whatever the hall put on the overlay by itself is removed, so the case starts
                // with an empty one. The return then reports whether there is a tip layer at all,
                // as the popups need it for a parent.
                if (game.tipLayer) game.tipLayer->removeAllChildren();
                return game.tipLayer != nullptr;
            }
            case Base::Login: {
                Net.create();
                Net.hooks.showToast = [](const std::string&) {};
                SceneLogin::registerModule();
                SceneHall::registerModule();
                display::switchScene(display::kSceneLogin);
                env.director.frame();
                return game.curLayer != nullptr;
            }
            case Base::Table: {
                table_test::registerScenes();
                table_test::setUpPlayerAndRooms();
                // The fixture's setup may leave a player of its own, so the fullest one is put in
                // after it, and then the fixture's uid on top, because the snapshot below is made
                // for that uid.
                game.player = fullestPlayer();
                game.player["uid"] = table_test::kOwnUid;
                game.uid = table_test::kOwnUid;
                game.tableLevel = 1;
                game.chatRecord = json::array();
                for (int i = 0; i < 12; ++i)
                    game.chatRecord.push_back({{"index", i % 2}, {"content", "大家好，很高兴见到各位！今天手气怎么样"},
                                               {"player", {{"nickname", kLongName}, {"uid", 3}}}});
                game.lotteryInfo = {{"status", 1}, {"deltaTime", 95}, {"betsTotal", 99'999}, {"cardtype", 0},
                                    {"cards", {0, 0, 0}}};
                game.lottery = {{"mybet", 0}, {"mybets", json::array({0, 0, 0, 0, 0, 0, 0})}};
                game.onLineTime = 300;
                // The table comes up as it does from a server: a state in the middle of a hand is
                // turned into the bytes of a room snapshot, and Net.EnterRoom reads them. ownUid
                // has to be the uid set above, so that one of the seats is the player's own.
                auto t = test_support::dev_server::midHandTable();
                t.ownUid = table_test::kOwnUid;
                QXByteArray reader(table_test::room::tableSnapshotBody(table_test::room::botTable(t)));
                Net.EnterRoom(reader);
                env.director.frame();
                auto* table = table_test::runningTable();
                if (!table) return false;
                const auto seats = table->seatedLocations();
                // Three seats are needed just below and by the cases on this base, which use
                // seats[0] to seats[2] without a check of their own.
                if (seats.size() < 3) return false;
                // Puts several things on the table at once: seats[1] is to act and shows the
                // followVm tip, seats[0] gets chat 1 without a text, and seats[2] says a sentence.
                // table-words-twice builds on that sentence.
                table->actorLocation = seats[1];
                table->onPlayerTurn(seats[1]);
                table->showOperateTip(seats[1], "followVm");
                table->showChatWords(seats[0], 1, "");
                table->showChatWords(seats[2], 0, "大家好，今天手气怎么样");
                return true;
            }
            case Base::Own:
                // An empty scene is run because the start-up cases replace a running scene, and
                // because the test body notes the nodes of the running one before it calls show.
                env.director.runWithScene(engine::Scene::create());
                env.director.frame();
                return true;
            case Base::Hundred: {
                // Chip data is kept outside the table and outlives it, so it is cleared here as
                // well as in TearDown; the chip event further down supplies the five values for
                // this case.
                HundredBets::resetChipsData();
                SceneHundredTable::registerModule();
                SceneHall::registerModule();
                game.uid = hundred_test::kOwnUid;
                game.player["uid"] = hundred_test::kOwnUid;
                if (!display::switchScene(display::kSceneHundredTable)) return false;
                env.director.frame();
                if (!hundred_test::runningHundred()) return false;
                namespace ID = NET_BANKERROOM_CONFIG;
                // These events stand in for a server's first messages. They are sent after the
                // frame and the check above, since a table has to be running to take them. The
                // chips come first, then the four amounts of tableVm, and last a status of 3 with
                // 12 seconds to go.
                Net.dispatchEvent(ID::GAME_CHIP_EVENT, json::array({80000, 100000, 150000, 400000, 500000}));
                Net.dispatchEvent(ID::BANKERINFOEVENT, {{"tableVm", {1'200'000, 350'000, 0, 8'000'000}}});
                Net.dispatchEvent(ID::GAME_STATUS_EVENT, {{"status", 3}, {"time", 12}});
                return true;
            }
        }
        // The branches above all return, so this is reached for a value that has none, and the
        // test then fails at its check of enterBase.
        return false;
    }

    // Copies made by enterBase before anything is changed, and written back by TearDown. Cases may
    // therefore alter CHANNEL_CONFIGS and HTTP_URL_CONFIG without cleaning up.
    json savedSwitches_;
    HttpUrlSet savedUrls_;
};

// Brings up the base, notes the nodes present, shows the screen, lets it settle, saves the picture
// and gives picture and scene to the inspector. Reports listed in intendedReports are dropped,
// contrast reports of screens in contrastStillOpen are printed, and the rest count as faults. The
// faults are gathered into one message, so a single run tells all that is wrong with a screen.
TEST_P(AllScreens, ShowNothingAPlayerWouldSeeAsWrong) {
    const ScreenCase& c = GetParam();
    ASSERT_FALSE(test_support::artSetFolder().empty());
    engine::FileUtils::shared().reset();
    test_support::ArtStage stage;
    ASSERT_TRUE(stage.screen.ready());
    ASSERT_TRUE(enterBase(c.base, stage)) << c.name;
    runningStage = &stage;
    std::set<const engine::Node*> before;
    // Has to be taken before show, or newSubtree could not tell the popup from what was there.
    // runningStage is set before this for the same reason of order: show may call pass or
    // pumpUntil.
    collectNodes(*stage.env.director.runningScene(), before);
    NodePtr modal = c.show();
    if (modal == newestPopup()) {
        // The frame gives a popup that is added during an update the chance to appear before it is
        // searched for. Finding nothing ends the test here, because a missing popup would
        // otherwise be judged as a full scene.
        stage.env.director.frame();
        modal = newSubtree(*stage.env.director.runningScene(), before);
        ASSERT_TRUE(modal) << c.name << ": no popup opened";
    }
    // The first frame starts what show added, the clock then moves on by settle, and the second
    // frame brings the scene to that time before the picture is taken.
    stage.env.director.frame();
    stage.env.clock.advance(c.settle);
    stage.env.director.frame();
    const test_support::PngImage frame = stage.save("screens", std::string(c.name) + ".png");
    ASSERT_TRUE(frame.loaded());
    // Asked for again after show, because the start-up cases replace the scene that was running
    // before.
    auto* scene = stage.env.director.runningScene().get();
    ASSERT_TRUE(scene);
    test_support::InspectorOptions options;
    // The options hold a bare pointer; modal stays in scope and keeps the node alive through the
    // inspection. It is null for a full scene.
    options.modal = modal.get();
    options.toleratedMissingPictures = picturesAwaitingArt;
    const std::string redrawn = test_support::testOutputDir("screens-redrawn") + "/" + c.name + ".png";
    // Draws the scene once more when the inspector asks and reads the picture back, or returns an
    // empty image if the drawing fails. It is written to a folder of its own, so the picture saved
    // above is not overwritten. stage is held by reference, so the function must not be kept
    // beyond this test body.
    options.redraw = [&stage, redrawn] {
        return stage.screen.drawAndSave(redrawn) ? test_support::loadPng(redrawn) : test_support::PngImage{};
    };
    const auto reports = test_support::inspectScreen(*scene, frame, options);
    std::string all, open;
    int faults = 0;
    for (const auto& r : reports) {
        if (intended(c.name, r)) continue;
        if (r.kind == test_support::InspectorReport::Kind::LowContrast && contrastStillOpen.count(c.name)) {
            open += "\n  " + test_support::describe(r);
            continue;
        }
        ++faults;
        all += "\n  " + test_support::describe(r);
    }
    if (!open.empty()) std::cout << c.name << ": contrast still open:" << open << "\n";
    EXPECT_EQ(faults, 0) << c.name << ": " << faults << " faults" << all;
    // The classes this entry stands for in the table of screen classes are really on screen.
    std::set<std::string> shown;
    // The whole scene is searched and not just the modal layer, because an entry may stand for
    // classes outside it. For lobby the loop demands WidgetBroadCast, LayerHall and SceneHall, and
    // the last of these is the scene itself.
    classesIn(*scene, shown);
    for (const auto& [cls, entry] : screenOfClass()) {
        if (entry != c.name) continue;
        EXPECT_TRUE(shown.count(cls)) << c.name << " shows no " << cls;
    }
}

// Every class of the client that is a node of the screen (a scene, a layer, a popup, a page of
// one) is drawn by an entry of the table above, or is one of the few that are not a screen.
TEST(ScreenTable, CoversEveryScreenClassOfTheClient) {
    // CLIENT_SOURCE_DIR is fixed when the test is built, so the source tree has to be there when
    // it runs, not just the program.
    const std::set<std::string> found = screenClassesInSources(std::string(CLIENT_SOURCE_DIR) + "/src");
    // The scan itself works: it finds screens declared in headers, in namespaces and nested.
    for (const char* known : {"LayerHall", "startupdate::DialogBack", "dialog::LayerShare", "LayerUserInfo::Panel",
                              "LayerComparePlay", "LayerTrendChart"})
        EXPECT_TRUE(found.count(known)) << "the scan misses " << known;
    std::set<std::string> entries;
    for (const ScreenCase& c : screens()) entries.insert(c.name);
    for (const std::string& cls : found) {
        if (notScreens().count(cls)) continue;
        // A found class must stand in notScreens or in screenOfClass, and the entry named there
        // must be a case of the table. Whether that case really puts the class on screen is
        // checked in the AllScreens test, not here. A missing row is reported and the loop goes
        // on, so one run lists them all.
        const auto it = screenOfClass().find(cls);
        if (it == screenOfClass().end()) {
            ADD_FAILURE() << cls << " is a screen class no entry of the table shows";
            continue;
        }
        EXPECT_TRUE(entries.count(it->second)) << cls << ": no entry " << it->second;
    }
    // The check in the other direction: a row whose class is gone from the sources fails, so both
    // tables have to follow when a class is renamed or removed.
    for (const auto& [cls, why] : notScreens()) EXPECT_TRUE(found.count(cls)) << "no class " << cls << " left to exclude";
    for (const auto& [cls, entry] : screenOfClass()) EXPECT_TRUE(found.count(cls)) << "no class " << cls << " in the code";
}

// GoogleTest takes letters, digits and underscores in the name of a parameter, so the dashes are
// replaced: help-rules runs as
// EveryScreen/AllScreens.ShowNothingAPlayerWouldSeeAsWrong/help_rules, which is also what a test
// filter has to use. The names must still differ after the change, so a-b and a_b could not both
// be in the table.
INSTANTIATE_TEST_SUITE_P(EveryScreen, AllScreens, ::testing::ValuesIn(screens()),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

}  // namespace
