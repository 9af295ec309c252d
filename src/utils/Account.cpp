/*
 * Works out the store's path from the device and `game`, and opens a GameState on it anew for each
 * call. setAccount writes one record and getAccount reads it back, undoing the guest mark on the
 * way. Both ask externalLoginMode first, and the file name follows VerType, so those two values of
 * `game` have to be settled before either call.
 */
#include "utils/Account.h"

#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include <engine/FileUtils.h>
#include <engine/Json.h>
#include <engine/Log.h>

#include "framework_extend/native.h"
#include "game.h"
#include "libs/GameState.h"

namespace utils {
namespace {

using nlohmann::json;

bool externalLoginMode() { return game.LoginThird == "t"; }

std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

GameState openStore() { return GameState(accountStorePath(), GameState::storeSecret()); }

std::string textOr(const json& value, std::string fallback = {}) {
    return value.is_string() ? value.get<std::string>() : std::move(fallback);
}

std::int64_t wholeNumber(const json& value) { return engine::roundedWholeNumber(value).value_or(0); }

// Null and false count as not set, while 0 and an empty text count as set.
bool isSetValue(const json& value) { return !value.is_null() && value != false; }

}  // namespace

std::string accountStoreFolder() {
    std::string folder = device::ExternalStorageDirectory();
    if (folder.empty()) folder = engine::FileUtils::shared().writablePath();
    return withSlash(std::move(folder));
}

std::string accountStorePath() {
    return accountStoreFolder() + (game.VerType == "n" ? "naccount.txt" : "account.txt");
}

bool setAccount(std::string_view name, std::string_view pwd) {
    if (externalLoginMode()) return true;
    json record = {{"name", std::string(name)},
                   {"pwd", pwd.empty() ? std::string(kGuestPasswordMark) : std::string(pwd)}};
    // The record replaces the former one whole, so without a checkThirdId an earlier thirdId is
    // gone and getAccount answers 0 for it.
    if (isSetValue(game.checkThirdId)) record["thirdId"] = game.checkThirdId;

    const std::string folder = accountStoreFolder();
    if (!engine::FileUtils::shared().createDirectories(folder)) {
        ENGINE_LOG(Warn) << "account store: folder " << folder << " cannot be made";
        return false;
    }
    GameState store = openStore();
    if (store.set("player", std::move(record))) return true;
    ENGINE_LOG(Warn) << "account store: the account was not stored";
    return false;
}

std::optional<Account> getAccount() {
    if (externalLoginMode()) return Account{game.thirdName, "", wholeNumber(game.thirdId)};

    const GameState store = openStore();
    Account account;
    const json player = store.get("player");
    if (!player.is_null()) {
        // A "player" value that is neither null nor an object is read as an empty record. The flat
        // keys are not tried then, and the missing name makes the result nothing.
        const json record = player.is_object() ? player : json::object();
        account.name = textOr(record.value("name", json()));
        account.pwd = textOr(record.value("pwd", json()));
        account.thirdId = wholeNumber(record.value("thirdId", json()));
    } else {
        account.name = textOr(store.get("player.name"));
        account.pwd = textOr(store.get("player.pwd"));
        account.thirdId = wholeNumber(store.get("player.thirdId"));
    }
    if (account.pwd == kGuestPasswordMark) account.pwd.clear();
    if (account.name.empty()) return std::nullopt;
    return account;
}

}  // namespace utils
