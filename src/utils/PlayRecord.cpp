/*
 * Keeps one account's play record in memory and on disk: getPlayRecord loads it, addPlayRecord
 * grows the copy in `game`, and setPlayRecord writes it out. listOwner ties that copy to a uid and
 * is compared with the current uid before the copy is used. addPlayRecord does not write the file,
 * so a new entry outlasts the run only after setPlayRecord or a load for another uid.
 */
#include "utils/PlayRecord.h"

#include "engine/Log.h"
#include "framework_extend/native.h"
#include "game.h"
#include "libs/GameState.h"

namespace utils {
namespace {

constexpr const char* kKey = "record";

// The uid whose list `privateRecordList` of `game` holds, once one was loaded or asked for.
std::optional<std::int64_t> listOwner;

bool ownsLoadedList() {
    // Two empty optionals compare equal, so the uid is tested first; otherwise no owner and no uid
    // would count as a match.
    return game.uid && listOwner == game.uid && game.privateRecordList.is_array();
}

void keepNewest(nlohmann::json& list) {
    // 302 entries lose their first 2; the size test keeps the end iterator from stepping back past
    // the beginning.
    if (list.size() > PLAY_RECORD_MAX) list.erase(list.begin(), list.end() - PLAY_RECORD_MAX);
}

}  // namespace

std::string playRecordFile(std::int64_t uid) { return "playRecord" + std::to_string(uid) + ".txt"; }

nlohmann::json getPlayRecord() {
    if (!game.uid) return nlohmann::json::array();
    if (ownsLoadedList()) return game.privateRecordList;
    if (listOwner != game.uid) {
        // Another account's list must not leak into this one; what it gained since its last
        // save goes to its own file first.
        if (listOwner && game.privateRecordList.is_array()) {
            keepNewest(game.privateRecordList);
            GameState previous(device::writablePath() + playRecordFile(*listOwner));
            if (!previous.set(kKey, game.privateRecordList))
                ENGINE_LOG(Warn) << "play record: cannot write " << previous.path();
        }
        game.privateRecordList = nullptr;
        // The owner is set before the file is read: if the read finds no list, `game` keeps null
        // and the next call tries the file again.
        listOwner = game.uid;
    }
    GameState store(device::writablePath() + playRecordFile(*game.uid));
    nlohmann::json list = store.get(kKey);
    if (!list.is_array()) return nlohmann::json::array();
    keepNewest(list);
    game.privateRecordList = list;
    return list;
}

bool setPlayRecord(std::optional<nlohmann::json> list) {
    if (!game.uid) return false;
    if (!list) {
        if (!ownsLoadedList()) return false;
        list = game.privateRecordList;
    }
    if (!list->is_array()) return false;
    keepNewest(*list);
    GameState store(device::writablePath() + playRecordFile(*game.uid));
    if (!store.set(kKey, *list)) {
        ENGINE_LOG(Warn) << "play record: cannot write " << store.path();
        return false;
    }
    return true;
}

void addPlayRecord(nlohmann::json entry) {
    if (!game.uid) return;
    nlohmann::json list = getPlayRecord();
    list.push_back(std::move(entry));
    keepNewest(list);
    game.privateRecordList = std::move(list);
    listOwner = game.uid;
}

void resetPlayRecord() { listOwner.reset(); }

}  // namespace utils
