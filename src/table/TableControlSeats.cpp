// The round controller's seat side: ready, sit down, leave and kick, gold, table chat, paid
// expressions, gifts and the local count of task progress. Every notice naming an empty seat
// or a uid nobody holds changes nothing.

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <memory>
#include <string>

#include <engine/CheckedMath.h>
#include <engine/Director.h>
#include <engine/Log.h>

#include "Constants.h"
#include "GlobalFunction.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "TableGlobalFun.h"
#include "dialog/DialogBack.h"
#include "framework_extend/display.h"
#include "game.h"
#include "net/Net.h"
#include "table/LayerTable.h"
#include "table/LayerTableView.h"
#include "table/TableControl.h"
#include "table/TableSeats.h"
#include "table/TableUtils.h"
#include "user/LayerUserInfo.h"
#include "user/LayerGift.h"
#include "user/LayerInteractive.h"
#include "utils/PlayRecord.h"
#include "utils/PlayerValues.h"
#include "utils/Sound.h"
#include "utils/Toast.h"

namespace TableControl {

namespace {

namespace PS = Constants::PLAYER_GAME_STATE;
using json = nlohmann::json;

constexpr double kSentAwayNoticeDelay = 0.6;
constexpr int kSentAwayNoticeZ = 999;
// clearSeat finds an open gift popup on alertLayer by this tag, so it must stay the tag the popup
// is added with.
constexpr int kGiftPopupTag = 898;
constexpr int kFlyingGiftZ = 999;
// The gift id whose toast says the thing was thrown at the player rather than given.
constexpr int kEggGift = 2;

// Yields null for a layer of another class; the handlers that need a table return on that before
// they touch a seat.
LayerTable* tableOf(MainLayer& layer) { return dynamic_cast<LayerTable*>(&layer); }

// A missing field, or a record that is not an object, gives INVALID instead of an exception.
int locationOfSeat(const Record& r, const char* field) {
    const auto it = r.find(field);
    return it == r.end() ? LayerTable::INVALID : TableGlobalFun::posToLocation(*it);
}

// The location is checked first, so seat() is asked only about seat locations. Handlers write
// through the returned pointer to change the table's own record, so it must not be used once
// clearSeat has dropped that record.
json* seatAt(LayerTable& t, int location) { return TableUtils::isSeatLocation(location) ? t.seat(location) : nullptr; }

// A missing or non-string field reads as an empty string, so a notice without a name still
// produces its text.
std::string text(const json& r, const char* field) {
    const auto it = r.find(field);
    return it != r.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Formats a Language text whose placeholders are all "%s".
std::string format(const char* key, const std::vector<std::string>& args) {
    // Only the pattern is scanned, not the inserted arguments, so a nickname that itself contains
    // "%s" is printed as it is. With "%s removed %s" and {"A", "B"} the result is "A removed B". A
    // placeholder without an argument vanishes, and surplus arguments are ignored.
    std::string pattern(Language::get(key)), out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "%s") == 0) {
            if (next < args.size()) out += args[next++];
            // Steps over the "s"; the loop's own increment steps over the "%".
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

bool tableIsRunning() { return game.currentScene == Constants::GAME_STATE::IN_TABLE; }

// Sent away: the lobby at once, the notice 0.6 s later on the popup overlay of whichever
// scene runs then, unless a new table is built first.
void backToLobbyWithNotice(const std::string& notice) {
    display::switchScene(display::kSceneHall);
    const engine::TimerHandle timer = engine::Director::instance().scheduler().scheduleOnce(
        [notice] {
            // The overlay is looked up when the timer fires, not when it is set, because the scene
            // has changed in between; there may be none then.
            if (!game.tipLayer) return;
            game.tipLayer->addChild(DialogBack::create(nullptr, notice), kSentAwayNoticeZ);
        },
        kSentAwayNoticeDelay);
    // The handle is kept so that the pending notice can still be cancelled.
    game.schedulerList.push_back(timer);
}

// An unknown ready count is taken as 0 and stops the countdown too. Callers set the departing seat
// to WATCHING first, so that it no longer counts as ready.
void stopCountdownBelowTwoReady(LayerTable& t) {
    if (TableUtils::getReadyCount(t).value_or(0) >= 2) return;
    t.stopStartCountdown();
    if (game.toastLayer) game.toastLayer->removeChildByTag(TAG::STAR_TOAST);
}

// What a seat leaves behind when its player goes: record, seat nodes, open card or gift popup
// of that seat, cards, marks and turn.
void clearSeat(LayerTable& t, int location) {
    // The key stays with a null value rather than being erased; inPlayCount and the seat lookups
    // run after this and must no longer find the player.
    t.players[std::to_string(location)] = nullptr;
    if (t.playerNode) {
        t.playerNode->removeChildByTag(location);
        t.playerNode->removeChildByTag(TableSeats::kBadgeTagBase + location);
    }
    // The card is closed only if it shows this seat; one opened for another player stays.
    if (game.tipLayer)
        if (auto card = std::dynamic_pointer_cast<LayerUserInfo>(game.tipLayer->getChildByTag(TableSeats::kUserInfoTag));
            card && card->location == location)
            card->removeFromParent();
    if (game.alertLayer)
        if (auto gift = std::dynamic_pointer_cast<LayerGift>(game.alertLayer->getChildByTag(kGiftPopupTag));
            gift && gift->location() == location)
            gift->removeFromParent();
    t.removeCardStatus(location);
    t.removePlayerCard(location);
    t.stopWaitOperate(location);
    // The win border and the banker mark go only when the departing player was the last winner;
    // otherwise they belong to another seat and stay.
    if (t.lastWinLocation == location) {
        t.removeWinBorder();
        LayerTableView::updateBanker(t, LayerTable::INVALID);
    }
}

// Adds one for each seated player whose state counts as playing. A state that cannot be read
// becomes -1, and an undecided answer counts as not playing.
int inPlayCount(LayerTable& t) {
    int n = 0;
    for (int location : t.seatedLocations())
        n += TableUtils::isInPlayingStatus(static_cast<int>(utils::wholeField(*t.seat(location), "gameState").value_or(-1)))
                 .value_or(false);
    return n;
}

// Goes from the uid to the player's record, and from its `location` to the seat. The closing
// seatAt check is what lets callers dereference `t.seat(*location)` without another null test.
std::optional<int> locationOfUid(LayerTable& t, const json& uid) {
    const json* record = TableUtils::getPlayerByUid(t, uid);
    if (!record) return std::nullopt;
    const auto location = utils::wholeField(*record, "location");
    if (!location || !seatAt(t, static_cast<int>(*location))) return std::nullopt;
    return static_cast<int>(*location);
}

}  // namespace

// The state is written before the count, so the seat that just got ready is included: with one
// player ready already, this notice brings the count to 2 and starts the countdown. While
// `gameStartTimeout` is set the countdown is not started again.
void onReady(MainLayer& layer, const Record& r) {
    LayerTable* tp = tableOf(layer);
    if (!tp) return;
    LayerTable& t = *tp;
    const int location = locationOfSeat(r, "pos");
    json* record = seatAt(t, location);
    if (!record) return;
    (*record)["gameState"] = PS::READY;
    if (!game.gameStartTimeout && TableUtils::getReadyCount(t).value_or(0) >= 2) t.startStartCountdown();
    t.playerReady(location);
}

void onEntry(MainLayer& layer, const Record& seat) {
    LayerTable* t = tableOf(layer);
    if (!t || !seat.is_object() || !t->players.is_object()) return;
    const int location = locationOfSeat(seat, "pos");
    // The own seat is not filled from an entry notice, which would overwrite the own record.
    if (!TableUtils::isSeatLocation(location) || location == LayerTable::kOwnLocation) return;
    if (!utils::wholeField(seat, "uid")) return;
    // The record goes in first, since addPlayerView is given only the location.
    t->insertPlayer(location, seat);
    t->addPlayerView(location);
}

// Order matters here: the turn display is switched off, the seat is marked and emptied, and only
// then are the remaining players counted and the turn passed on. The own seat is never emptied;
// with `beKick` it leads to the lobby, without it nothing more happens.
void onLeave(MainLayer& layer, const Record& r, bool beKick) {
    LayerTable* tp = tableOf(layer);
    if (!tp) return;
    LayerTable& t = *tp;
    const int location = locationOfSeat(r, "pos");
    // The INVALID test keeps a notice without a seat from matching an `actorLocation` that is
    // itself INVALID.
    if (location != LayerTable::INVALID && location == t.actorLocation && t.otherProgress) {
        LayerTableView::updateLight(t, 0);
        t.otherProgress->setVisible(false);
    }
    json* record = seatAt(t, location);
    if (!record) return;
    if (location == LayerTable::kOwnLocation) {
        if (beKick && tableIsRunning()) backToLobbyWithNotice(std::string(Language::get("NOTICE_LEAVE_TABLE")));
        return;
    }
    (*record)["gameState"] = PS::WATCHING;
    // Must follow the change to WATCHING and precede clearSeat, which drops the record.
    stopCountdownBelowTwoReady(t);
    clearSeat(t, location);
    // Counted after clearSeat, so the leaver is out. With three in play, one leaving gives 2 and
    // the turn moves on; the next gives 1 and ends the action. The flag is only raised here, not
    // lowered.
    t.isEndAction = t.isEndAction || inPlayCount(t) <= 1;
    if (t.isEndAction) return;
    // A missing `actorPos`, or one that names an empty seat, leaves the turn where it was.
    const int next = locationOfSeat(r, "actorPos");
    if (seatAt(t, next)) {
        t.actorLocation = next;
        t.onPlayerTurn(next);
    }
}

// Empties the seat as onLeave does, but leaves `actorLocation` and `isEndAction` alone. The own
// player is sent to the lobby and told who did it; for another seat the toast names the removed
// player first, then the one who removed them.
void onKick(MainLayer& layer, const Record& r) {
    LayerTable* tp = tableOf(layer);
    if (!tp) return;
    LayerTable& t = *tp;
    const int location = locationOfSeat(r, "pos");
    json* record = seatAt(t, location);
    if (!record) return;
    if (location == LayerTable::kOwnLocation) {
        if (tableIsRunning()) backToLobbyWithNotice(format("NOTIFY_BEKICK_TABLE", {text(r, "kickname")}));
        return;
    }
    (*record)["gameState"] = PS::WATCHING;
    stopCountdownBelowTwoReady(t);
    clearSeat(t, location);
    utils::showToast(format("NOTIFY_KICK_TABLE", {text(r, "bekickname"), text(r, "kickname")}));
}

// `vm` is the new balance and wins over `addvm`, which is a change to the stored one. Neither can
// take the balance below 0: 500 with an `addvm` of -700 becomes 0.
void onUpdatePlayer(MainLayer& layer, const Record& r) {
    if (!r.is_object() || r.empty()) {
        ENGINE_LOG(Error) << "gold notice without a record";
        return;
    }
    LayerTable* t = tableOf(layer);
    if (!t) return;
    json* record = TableUtils::getPlayerByUid(*t, r.value("uid", json()));
    if (!record) return;
    if (auto vm = utils::wholeField(r, "vm"))
        (*record)["vm"] = std::max<std::int64_t>(0, *vm);
    else if (auto add = utils::wholeField(r, "addvm"))
        (*record)["vm"] = std::max<std::int64_t>(
            0, engine::saturatingAdd(utils::wholeField(*record, "vm").value_or(0), *add));
    // Has to be compared before the next line overwrites the old value. A record without a
    // `vipType` compares as null, so receiving a first one counts as a change.
    const bool vipChanged = r.contains("vipType") && record->value("vipType", json()) != r["vipType"];
    if (r.contains("vipType")) (*record)["vipType"] = r["vipType"];
    const auto location = utils::wholeField(*record, "location");
    if (location) t->updatePlayerVmLabel(static_cast<int>(*location), vipChanged);
}

void onSendChat(MainLayer& layer, const Record& chat) {
    LayerTable* tp = tableOf(layer);
    if (!tp) return;
    LayerTable& t = *tp;
    const int location = locationOfSeat(chat, "pos");
    json* record = seatAt(t, location);
    if (!record) return;
    const bool own = location == LayerTable::kOwnLocation;
    if (own && !chat.value("isMeShow", false)) return;  // the server's echo of what was shown already
    // Stays empty when the field is missing or unreadable; it then equals none of the chat types
    // and the notice is dropped.
    const auto type = utils::wholeField(chat, "type");
    const int index = static_cast<int>(utils::wholeField(chat, "index").value_or(0));
    const std::string content = text(chat, "content");
    std::string recorded;
    if (type == Constants::CHAT_TYPE::INPUT) {
        if (content.empty()) return;
        t.showChatWords(location, 0, content);
        recorded = content;
    } else if (type == Constants::CHAT_TYPE::WORDS) {
        const auto& words = Constants::CHAT_WORDS;
        // An index outside the phrase list is dropped. For a listed one the chat record takes the
        // text from the list, not the notice's `content`.
        const auto phrase = std::find_if(words.begin(), words.end(), [&](const auto& w) { return w.index == index; });
        if (phrase == words.end()) return;
        t.showChatWords(location, index, content);
        recorded = std::string(phrase->content);
    } else if (type == Constants::CHAT_TYPE::EMOJI) {
        t.showChatEmoji(location, index);
        // Emojis go into neither the chat record nor the play record.
        return;
    } else {
        return;
    }
    GlobalFunction::addChatRecord({{"index", index}, {"content", recorded}, {"player", *record}});
    // Only other players' words at a private table go on into the play record, as type, time in
    // seconds, nickname and text.
    if (own || game.tableLevel != Constants::ROOMID::PRIVATE) return;
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    utils::addPlayRecord(json::array({*type, now, record->value("nickname", json("")), recorded}));
}

void onSendExpression(MainLayer& layer, const Record& e) {
    LayerTable* t = tableOf(layer);
    if (!t) return;
    // Despite their names, `pos` and `targetPos` are looked up as uids here; the seat number is in
    // `seat`.
    const auto from = locationOfUid(*t, e.value("pos", json()));
    const auto to = locationOfUid(*t, e.value("targetPos", json()));
    if (!from || !to) return;
    // The chat form names the seat it came from; its sender must sit there.
    if (e.contains("seat") && TableGlobalFun::posToLocation(e["seat"]) != *from) return;
    const int index = static_cast<int>(utils::wholeField(e, "index").value_or(0));
    if (index < 1 || index > 5) return;
    if (*from == LayerTable::kOwnLocation) return;  // shown when it was sent
    utils::playPayExpressionRet(*from, *to, index, static_cast<int>(utils::wholeField(e, "count").value_or(0)));
}

void notifySendGift(MainLayer& layer, const Record& g) {
    LayerTable* tp = tableOf(layer);
    if (!tp || !g.is_object()) return;
    LayerTable& t = *tp;
    const auto from = locationOfUid(t, g.value("uid", json()));
    const auto to = locationOfUid(t, g.value("targetUid", json()));
    const auto giftId = utils::wholeField(g, "giftId");
    // A missing or unlisted gift id ends up as end(), and each later use of `gift` tests for that.
    const auto gift = giftId ? Constants::GIFT_CONFIG.find(static_cast<int>(*giftId)) : Constants::GIFT_CONFIG.end();
    const std::string name = gift == Constants::GIFT_CONFIG.end() ? std::string() : std::string(gift->second);
    if (to == LayerTable::kOwnLocation) {
        const std::string sender = text(g, "nickname");
        utils::showToast(giftId == kEggGift ? "【" + sender + "】向你扔了个" + name + "!"
                                            : "【" + sender + "】送了" + name + "给你!");
    }
    // The flight needs both seats, a listed gift and the overlay. The own gifts are left out.
    if (from && to && *from != LayerTable::kOwnLocation && gift != Constants::GIFT_CONFIG.end() && game.tipLayer) {
        const int gender = static_cast<int>(utils::wholeField(*t.seat(*from), "gender").value_or(0));
        game.tipLayer->addChild(LayerInteractive::create(t.shared_from_this(), *from, *to, gift->first, true, gender),
                                kFlyingGiftZ);
    }
    if (from) {
        if (auto vm = utils::wholeField(g, "vm")) (*t.seat(*from))["vm"] = *vm;
        t.updatePlayerVmLabel(*from);
    }
    if (to && gift != Constants::GIFT_CONFIG.end()) {
        json& target = *t.seat(*to);
        json& counts = target["gift"];
        // Gift ids start at 1 and slots at 0. With counts [0, 3], gift 2 and a `giftCount` of 4,
        // slot 1 becomes 7. An id below 1 would wrap to a huge slot and fail the size test.
        const std::size_t slot = static_cast<std::size_t>(gift->first - 1);
        if (counts.is_array() && slot < counts.size()) {
            // A gift of several counts them all.
            const std::int64_t count = std::max<std::int64_t>(1, utils::wholeField(g, "giftCount").value_or(1));
            // wholeField reads a named field, so the array element is wrapped in a small object;
            // an unreadable count starts from 0.
            counts[slot] = engine::saturatingAdd(utils::wholeField(json{{"n", counts[slot]}}, "n").value_or(0), count);
        }
        if (auto charm = utils::wholeField(g, "charm")) target["charm"] = *charm;
    }
}

void onTaskEvent_(MainLayer& layer, const Record& task) {
    (void)layer;
    // Without a loaded task list there is no progress to count.
    if (!game.taskAttList.is_object()) return;
    for (const auto& toast : Net.raiseTaskProgress(task, NetTask::TaskEventPlace::Table)) utils::showStandToast(toast);
}

}  // namespace TableControl
