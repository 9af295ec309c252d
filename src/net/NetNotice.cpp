/*
 * Handles account notices from the server (payments, gold transfers, lottery draws, balances, VIP
 * changes) and runs the system broadcasts. Requests store a callback in a slot of their own, and
 * the matching reply takes it out and runs it. Replies are read strictly in field order and mostly
 * end in `game.player`. Broadcasts come from the cache and over HTTP, are brought into one record
 * form, and a repeating check shows those that are due through `noticeHooks`. The set-up at the
 * end must run first, because it installs hooks and handlers and clears timers and flags.
 */
#include "net/NetNotice.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <limits>

#include "GlobalFunction.h"
#include "HttpUtils.h"
#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "config.h"
#include "engine/Director.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "game.h"
#include "net/ErrorText.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "net/RequestBody.h"
#include "utils/CachedLists.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"
#include "utils/PopupHooks.h"
#include "utils/Toast.h"
#include "utils/VipPoints.h"

using nlohmann::json;

namespace {

constexpr int VIP_DIALOG_DEPTH = 1999;

engine::Scheduler& scheduler() { return engine::Director::instance().scheduler(); }

// Anything but an object is replaced by an empty one, so callers can write fields without a check;
// indexing a JSON number or text by key would throw. The reference is to the shared player, not a
// copy.
json& player() {
    if (!game.player.is_object()) game.player = json::object();
    return game.player;
}

// A missing or non-numeric field counts as 0, which lets replies add to a balance that was never
// set.
std::int64_t playerNumber(const char* field) {
    const json& p = player();
    auto it = p.find(field);
    return it != p.end() && it->is_number() ? engine::wholeNumber(*it).value_or(0) : 0;
}

// Rounds where the value can be read as a number and otherwise gives 0, so broadcast fields always
// end up as integers.
std::int64_t wholeNumber(const json& value) { return engine::roundedWholeNumber(value).value_or(0); }

// The colour of an "RGB" field; one that is not a text reads as "".
engine::Color3B colourOf(const json& rgb) { return utils::hex2c3b(rgb.is_string() ? rgb.get<std::string>() : ""); }

// A count divided by 100 without trailing zeros: 150 -> "1.5", 200 -> "2".
std::string hundredths(std::int64_t points) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(points) / 100.0);
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The loop above stops at the decimal point, so zeros of the whole part survive: 1000 gives
    // "10.00", then "10.", and here "10".
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string cardName(const json& names) {
    if (names.is_string()) return names.get<std::string>();
    if (names.is_null()) return {};
    return engine::jsonText(names);
}

// A reply's time stamp as the cache keeps it; nothing for one that is not a number.
std::optional<double> stampOf(const json& ts) {
    if (ts.is_number()) return ts.get<double>();
    if (ts.is_string()) {
        try {
            // `std::stod` throws on text that does not begin with a number or is out of range, and
            // both end as no stamp. Trailing characters are ignored: "15x" reads as 15.
            return std::stod(ts.get<std::string>());
        } catch (...) {
        }
    }
    return std::nullopt;
}

// The methods call these hooks without testing them, so a module that replaces one must supply a
// callable; an empty `std::function` throws when called.
NetNotice::NoticeHooks defaultNoticeHooks() {
    NetNotice::NoticeHooks h;
    h.onBroadcast = [](const json& record, bool urgent) {
        GlobalFunction::onBroadcast(record, urgent ? std::optional<int>(1) : std::nullopt);
    };
    h.updateMyInfo = [](bool refresh) { utils::updateMyInfo(nullptr, refresh); };
    h.showVipDialog = [](const std::string& text) {
        // Without a tip layer the dialog is dropped, and a null dialog is not added.
        if (!game.tipLayer) return;
        if (auto dialog = utils::popupHooks().vipNotice(text)) game.tipLayer->addChild(dialog, VIP_DIALOG_DEPTH);
    };
    h.transNumber = [](std::int64_t gold) { return utils::transNumber(gold); };
    h.unixNow = [] {
        // The wall clock is read once, on the first call, and from then on time advances with the
        // scheduler. A later change of the device clock therefore does not disturb broadcast
        // intervals. If the wall clock shows 1000 at scheduler time 20.7, the base is 980, and
        // scheduler time 50.2 gives 1030.
        static const std::int64_t wallBase =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count() -
            static_cast<std::int64_t>(scheduler().now());
        return wallBase + static_cast<std::int64_t>(std::floor(scheduler().now()));
    };
    return h;
}

}  // namespace

// --- requests ---------------------------------------------------------------------------------

void NetNotice::reqTransferGold(TransferCallback callback, std::int64_t gold, std::int64_t receivingUid) {
    // Stored before sending. There is one slot per kind of request, so a second transfer started
    // before the reply replaces the first callback; the record and draw requests below work the
    // same way.
    reqTrans = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_TRANSFER_GOLD, RequestBody().i32(gold).i32(receivingUid));
}

void NetNotice::rsqTransferGoldRecord(TransferRecordCallback callback) {
    reqTransferGoldRecord = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_TRANSFER_GOLD_RECORD);
}

void NetNotice::lotterydraw(int freeFlag, int times, int version, LotteryCallback callback) {
    _Lotterydraw = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_LOTTERY_DRAW, RequestBody().u8(freeFlag).u8(times).u8(version));
}

void NetNotice::updateUserGold() { ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_UPDATE_WEALTH); }

// --- replies and notices ---------------------------------------------------------------------

void NetNotice::payFinishResultResp(QXByteArray& reader) {
    if (reader.readUByte() != 1) return;
    // Fields that are not used must still be read, because each read moves on to the next field.
    reader.readInt();  // goods id
    const std::int32_t diamonds = reader.readInt();
    const std::uint64_t gold = reader.readInt64();
    reader.readUByte();  // VIP level
    reader.readInt();    // VIP end time
    reader.readInt();    // gold added
    const std::int32_t drawsAdded = reader.readInt();
    const std::int32_t ticketsAdded = reader.readInt();
    // Diamonds and gold arrive as new totals and replace the old values, while draws and tickets
    // arrive as increments: 3 tickets with 2 added become 5.
    json& p = player();
    p["rm"] = diamonds;
    p["vm"] = gold;
    // Without a draw count from the login, the added draws become the count.
    p["lotterydrownum"] = playerNumber("lotterydrownum") + drawsAdded;
    p["ticket"] = playerNumber("ticket") + ticketsAdded;
}

void NetNotice::slotConfig(QXByteArray& reader) {
    const int count = reader.readUByte();
    // The reply lists the channels for which the slot switch is off. One match with the own
    // channel clears it, and an empty list leaves it on.
    bool slot = true;
    for (int i = 0; i < count; ++i)
        if (reader.readInt() == GAME_CHANNEL_ID) slot = false;
    if (!game.switch_.is_object()) game.switch_ = json::object();
    game.switch_["slot"] = slot;
}

void NetNotice::rspTransferGold(QXByteArray& reader) {
    if (reader.readUByte() == 1) {
        reader.readInt();  // receiving uid
        reader.readInt();  // gold
        player()["vm"] = reader.readInt64();
        // Taken out and cleared before the call: the callback may start another transfer, and
        // clearing afterwards would wipe the callback of that new request.
        TransferCallback callback = std::move(reqTrans);
        reqTrans = nullptr;
        if (callback) callback();
        return;
    }
    // The refusal code is a single byte here, unlike the 32-bit code of the mail list. The
    // callback runs on success only.
    showErrorToast(ERROR_TRANSFERGOLD, reader.readUByte(), TRANSFER_FAILED_TEXT);
}

void NetNotice::rspTransferGoldRecord(QXByteArray& reader) {
    const int count = reader.readUByte();
    // This reply has no result byte, so a count of 0 simply passes an empty array to the callback.
    json records = json::array();
    for (int i = 0; i < count; ++i) {
        json record;
        record["touserid"] = reader.readInt();
        record["fromuserid"] = reader.readInt();
        record["transfergold"] = reader.readInt();
        record["time"] = reader.readInt();
        records.push_back(std::move(record));
    }
    TransferRecordCallback callback = std::move(reqTransferGoldRecord);
    reqTransferGoldRecord = nullptr;
    if (callback) callback(records);
}

void NetNotice::notifyTransferGold(QXByteArray& reader) {
    if (reader.readUByte() != 1) return;
    const std::int32_t sender = reader.readInt();
    const std::int32_t gold = reader.readInt();
    // The new balance follows the sender and the transferred amount, so those two must be read
    // first. The toast shows the amount, not the balance.
    player()["vm"] = reader.readInt64();
    utils::showToast(Language::format("SAFE_BOX_NOTICE23", sender, noticeHooks.transNumber(gold)));
    noticeHooks.updateMyInfo(false);
}

void NetNotice::rspLotterydraw(QXByteArray& reader) {
    if (reader.readUByte() != 1) {
        showErrorToast(ERROR_LOTTERYDRAW, reader.readUByte(), LOTTERY_FAILED_TEXT);
        return;
    }
    const std::uint32_t drawId = reader.readUInt();
    // The gold goes to the callback only; this method leaves `game.player` unchanged.
    const auto gold = static_cast<std::int64_t>(reader.readInt64());
    const std::uint32_t value = reader.readUInt();
    const int multiple = reader.readUByte();
    LotteryCallback callback = std::move(_Lotterydraw);
    _Lotterydraw = nullptr;
    if (callback) callback(drawId, gold, value, multiple);
}

void NetNotice::updateWealthUser(QXByteArray& reader) {
    reader.readUByte();  // result
    const std::uint64_t gold = reader.readInt64();
    const std::int32_t diamonds = reader.readInt();
    const std::int32_t tickets = reader.readInt();
    reader.readUByte();  // code
    // All three values are totals that overwrite the old ones, tickets included, whereas a
    // finished payment adds its tickets.
    json& p = player();
    p["vm"] = gold;
    p["rm"] = diamonds;
    p["ticket"] = tickets;
    noticeHooks.updateMyInfo(false);
}

void NetNotice::rspSellGoodsBuy(QXByteArray& reader) {
    const std::uint64_t gold = reader.readInt64();
    const std::uint32_t diamonds = reader.readUInt();
    const std::uint32_t tickets = reader.readUInt();
    // There is no result byte in this reply: the totals are applied as they come, and the server's
    // own text is shown.
    const std::string message = reader.readStringByte();
    json& p = player();
    p["vm"] = gold;
    p["rm"] = diamonds;
    p["ticket"] = tickets;
    noticeHooks.updateMyInfo(false);
    utils::showToast(message);
}

void NetNotice::rspKickOutGame(QXByteArray&) { utils::showToast(KICKED_TEXT); }

void NetNotice::notifyUpdateVip(QXByteArray& reader) {
    const int vipLevel = reader.readUByte();
    const int cardType = reader.readUByte();
    const int cardCount = reader.readUByte();
    const std::int32_t vipPoints = reader.readInt();
    // Stored before the kinds of notice are told apart, so the new level is kept even when the
    // card is unknown.
    player()["vipType"] = vipLevel;

    std::string text;
    // Zero points mean that the notice is about cards, whose value is looked up by type; any other
    // number is the points themselves, in hundredths.
    if (vipPoints == 0) {
        const std::optional<utils::SvipCard> card = utils::svipCard(cardType);
        if (!card) {
            // Nothing to tell of a card this client does not know, but the level has changed.
            noticeHooks.updateMyInfo(true);
            return;
        }
        const std::int64_t points = card->gold * cardCount;
        // Points are counted in hundredths, so whole card points are multiplied by 100. Two cards
        // worth 30 each show 60 points and count as 6000, just as a direct notice of 150 shows
        // "1.5" and counts as 150.
        utils::countNoticePoints(points * 100, cardType);
        text = Language::format("VIPPOINT_CONTENT1", cardCount, cardName(card->names), points);
    } else {
        utils::countNoticePoints(vipPoints);
        text = Language::format("VIPPOINT_CONTENT2", hundredths(vipPoints));
    }
    noticeHooks.showVipDialog(text);
    noticeHooks.updateMyInfo(true);
}

// --- system broadcasts -----------------------------------------------------------------------

json NetNotice::broadcastRecord(const json& entry) {
    // The original fields are kept beside the derived ones, so a record read back from the cache
    // can pass through here again. An entry that is not an object becomes a record with an empty
    // message and zero numbers.
    json record = entry.is_object() ? entry : json::object();
    record["msg"] = entry.is_object() && entry.contains("content") ? entry["content"] : json("");
    // `checkBroadcast` reads these fields as integers, and `value` with an integer default throws
    // if a field holds text. Normalising them here prevents that.
    for (const char* field : {"type", "intervaltime", "displaytime", "displaycount"})
        record[field] = wholeNumber(record.value(field, json()));
    const engine::Color3B colour = colourOf(record.value("RGB", json()));
    record["color"] = {colour.r, colour.g, colour.b};
    // Records are cached after `checkBroadcast` has stamped them. Without the stamp a reloaded
    // record is due at once, provided its count is not below zero; the count already used up stays
    // used up.
    record.erase("broadcastTime");
    return record;
}

std::int64_t NetNotice::nowSeconds() const { return noticeHooks.unixNow(); }

void NetNotice::startBroadcastPoll() {
    // Keeps a second call from adding another polling timer. `initNoticeMsgFun` resets this flag
    // together with the timer.
    if (broadcastChainStarted_) return;
    broadcastChainStarted_ = true;
    scheduler().schedule([this](double) { getBroadcastResponse(); }, BROADCAST_POLL_INTERVAL,
                         engine::Scheduler::kRepeatForever, -1.0, this);
    getBroadcastResponse();
}

void NetNotice::getBroadcastResponse() {
    const auto [cached, ts] = utils::getBroadcast();
    // The cached list is put to use before the request goes out, so stored broadcasts run even if
    // the request fails.
    if (!cached.is_null()) initBroadcast(cached);

    std::string url = httpUrl("BROADCAST_URL");
    // A stamp of 0 is not sent. The leading "&" relies on the configured URL already having a
    // query part.
    if (ts != 0) url += "&ts=" + utils::signValueText(ts);
    utils::get(url, [this](const engine::HttpResponse& event) {
        if (!event.completed()) {
            // The first failure only starts the counter and leaves the next try to the timer.
            // Later ones retry at once while the counter is below the limit, which keeps a dead
            // connection from causing endless requests. With a limit of 3, the second and third
            // failures retry and the fourth stops.
            if (!broadcastfailTime) {
                broadcastfailTime = 1;
            } else if (*broadcastfailTime < BROADCAST_FAIL_RETRIES_BELOW) {
                ++*broadcastfailTime;
                getBroadcastResponse();
            }
            return;
        }
        onBroadcastReply(event.body);
    });
}

void NetNotice::onBroadcastReply(const std::string& body) {
    // Such a body, like one that is not a JSON object, leaves the current list and the cache as
    // they are.
    if (body.empty() || body == "-1") return;
    const json reply = engine::readJson(body);
    if (reply.is_discarded() || !reply.is_object()) return;
    brocastTs = reply.value("ts", json());
    const json list = reply.value("msg", json());
    // Nothing is stored without a list, so the cached list keeps the stamp it was saved with.
    if (list.is_null()) return;
    // Must come before storing: it builds the list that is written and lowers the counts of
    // records shown right away. In the other order the previous list would be saved under the new
    // stamp.
    initBroadcast(list);
    storeBroadcast();
}

void NetNotice::storeBroadcast() const {
    if (!utils::setBroadcast(broadcastList, stampOf(brocastTs))) ENGINE_LOG(Warn) << "broadcast store not written";
}

void NetNotice::initBroadcast(const json& list) {
    if (list.is_null()) return;
    json records = json::array();
    // A value that is neither null nor an array leaves `records` empty and so clears the
    // broadcasts.
    if (list.is_array())
        for (const json& entry : list) records.push_back(broadcastRecord(entry));
    broadcastList = std::move(records);
    // Checks at once, so new records do not wait for the timer. The timer is started only once,
    // since it works on whatever list is current.
    checkBroadcast();
    if (!broadcastCheckStarted_) {
        broadcastCheckStarted_ = true;
        scheduler().schedule([this](double) { checkBroadcast(); }, BROADCAST_CHECK_INTERVAL,
                             engine::Scheduler::kRepeatForever, -1.0, this);
    }
}

void NetNotice::checkBroadcast() {
    const std::int64_t now = nowSeconds();
    // Records are changed in place, so counts and stamps last until the list is replaced. The hook
    // runs inside this loop and therefore must not replace `broadcastList`.
    for (json& record : broadcastList) {
        const std::int64_t count = record.value("displaycount", std::int64_t{0});
        // A count of 0 still allows one showing. A record starting at 1 is shown at 1 and at 0,
        // then stays at -1 and is skipped.
        if (count < 0) continue;
        const auto shown = record.find("broadcastTime");
        const std::int64_t interval = record.value("intervaltime", std::int64_t{0});
        // A record without a stamp is due at once. After that the interval is cut by two seconds:
        // with 60, a gap of 59 seconds is due and 58 is not. An interval of 0 never repeats.
        const bool due = shown == record.end() || shown->is_null() ||
                         (interval != 0 && now - shown->get<std::int64_t>() > interval - 2);
        if (!due) continue;
        record["displaycount"] = count - 1;
        record["broadcastTime"] = now;
        const bool urgent = record.value("type", std::int64_t{0}) == BROADCAST_URGENT;
        if (urgent) game.displaytime = 0;
        noticeHooks.onBroadcast(record, urgent);
    }
}

// ---------------------------------------------------------------------------------------------

void NetNotice::initNoticeMsgFun() {
    // The old timers must go before the started flags are cleared, or the next start would add new
    // timers beside them.
    scheduler().unscheduleAllFor(this);
    reqTrans = nullptr;
    reqTransferGoldRecord = nullptr;
    _Lotterydraw = nullptr;
    broadcastList = json::array();
    brocastTs = nullptr;
    broadcastfailTime.reset();
    broadcastChainStarted_ = false;
    broadcastCheckStarted_ = false;
    // Replaces every notice hook, so modules must install theirs after this call.
    noticeHooks = defaultNoticeHooks();

    NetConnection& net = ::Net;
    net.loginHooks.startBroadcastPoll = [this] { startBroadcastPoll(); };
    net.addMsgFun(NET_CONFIG::MSG_RESP_PAY_FINISH_RESULT, [this](QXByteArray& r) { payFinishResultResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_NOTIFY_SLOT_CONFIG, [this](QXByteArray& r) { slotConfig(r); });
    net.addMsgFun(NET_CONFIG::MSG_RSP_TRANSFER_GOLD, [this](QXByteArray& r) { rspTransferGold(r); });
    net.addMsgFun(NET_CONFIG::MSG_RSP_TRANSFER_GOLD_RECORD, [this](QXByteArray& r) { rspTransferGoldRecord(r); });
    net.addMsgFun(NET_CONFIG::MSG_NOTIFY_TRANSFER_GOLD, [this](QXByteArray& r) { notifyTransferGold(r); });
    net.addMsgFun(NET_CONFIG::MSG_RSP_LOTTERY_DRAW, [this](QXByteArray& r) { rspLotterydraw(r); });
    net.addMsgFun(NET_CONFIG::MSG_RSP_UPDATE_WEALTH, [this](QXByteArray& r) { updateWealthUser(r); });
    net.addMsgFun(NET_CONFIG::MSG_RSP_SELLGOODS_BUY, [this](QXByteArray& r) { rspSellGoodsBuy(r); });
    net.addMsgFun(NET_CONFIG::MSG_NOTIFY_KICK_GAME, [this](QXByteArray& r) { rspKickOutGame(r); });
    net.addMsgFun(NET_CONFIG::MSG_NOTIFY_UPDATE_VIP, [this](QXByteArray& r) { notifyUpdateVip(r); });
}
