/*
 * Keeps a JSON map in memory and mirrors it in one file, optionally encrypted. The constructor
 * calls load, which decodes the file or has keepAside move an undecodable one out of the way.
 * After that, reads use the map alone, and each set changes the map, encodes all of it and hands
 * the text to write.
 */
#include "libs/GameState.h"

#include <utility>

#include <engine/FileUtils.h>
#include <engine/Json.h>
#include <engine/Log.h>
#include <engine/Xxtea.h>

#include "const.h"

GameState::Secret GameState::storeSecret() { return {SECRET_KEY(), SECRET_SIGN()}; }

GameState::GameState(std::string path) : path_(std::move(path)) { load(); }

// The secret must be in place before load runs, since load uses it to decide on decryption and
// file mode.
GameState::GameState(std::string path, Secret secret)
    : path_(std::move(path)), secret_(std::move(secret)) {
    load();
}

void GameState::load() {
    auto& files = engine::FileUtils::shared();
    std::optional<std::string> bytes = files.readFile(path_);
    if (!bytes) {
        // Missing is the normal first start; something there that cannot be read is kept.
        if (files.exists(path_) && !files.isDirectory(path_)) keepAside("cannot be read");
        return;
    }
    if (secret_) files.makePrivate(path_);  // a file an older client left readable by all
    // An empty file is a flushed store, not a damaged one, so it is not moved aside.
    if (bytes->empty()) return;

    // Content without the marker is parsed as plain JSON, even in an encrypted store.
    std::optional<std::string> text = *bytes;
    if (secret_ && !secret_->marker.empty() && bytes->find(secret_->marker) != std::string::npos) {
        text = engine::xxteaDecrypt(std::string_view(*bytes).substr(secret_->marker.size()),
                                    secret_->key);
    }
    std::optional<nlohmann::json> decoded;
    if (text) decoded = engine::parseJson(*text);
    if (decoded && decoded->is_object()) {
        states_ = std::move(*decoded);
    } else if (decoded && decoded->is_array()) {
        // A list is a map of its positions, counted from 1.
        for (std::size_t i = 0; i < decoded->size(); ++i) states_[std::to_string(i + 1)] = (*decoded)[i];
    } else {
        // An empty text means decryption failed; otherwise the text was there but was no map or
        // list.
        keepAside(text ? "is not a JSON map" : "does not decrypt");
    }
}

void GameState::keepAside(const char* why) {
    auto& files = engine::FileUtils::shared();
    const std::optional<std::string> aside = files.keepAside(path_);
    keptAside_ = aside.has_value();
    if (aside) {
        // The copy holds the same content, so it gets the same owner-only mode.
        if (secret_) files.makePrivate(*aside);
        ENGINE_LOG(Warn) << "store " << path_ << " " << why << "; kept as " << *aside;
    } else {
        ENGINE_LOG(Warn) << "store " << path_ << " " << why << "; it could not be moved aside";
    }
}

std::string GameState::encode() const {
    std::string json = engine::jsonText(states_);
    if (!secret_) return json;
    return secret_->marker + engine::xxteaEncrypt(json, secret_->key);
}

bool GameState::write(std::string_view bytes) {
    // An encrypted store holds credentials (the account store's password): its owner's alone.
    if (engine::FileUtils::shared().writeFileLater(path_, std::string(bytes), secret_.has_value())) return true;
    ENGINE_LOG(Warn) << "store " << path_ << " was not written";
    return false;
}

bool GameState::set(const std::string& key, nlohmann::json value) {
    if (value.is_null()) {
        states_.erase(key);
    } else {
        states_[key] = std::move(value);
    }
    // The map has already changed here, so a failed write loses nothing in memory and the next set
    // writes it again.
    return write(encode());
}

nlohmann::json GameState::get(const std::string& key, nlohmann::json fallback) const {
    auto it = states_.find(key);
    return it != states_.end() ? *it : fallback;
}

nlohmann::json GameState::getAllByPrefix(std::string_view prefix) const {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : states_.items()) {
        // With prefix "u1_", the key "u1_name" comes out as "name", and a key equal to the prefix
        // as "".
        if (key.size() >= prefix.size() && std::string_view(key).substr(0, prefix.size()) == prefix) {
            out[key.substr(prefix.size())] = value;
        }
    }
    return out;
}

// A later set writes the full map again, including keys from before the flush.
bool GameState::flush() { return write({}); }
