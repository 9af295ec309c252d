#pragma once
// A small persistent key-value store: one map from text keys to JSON values, kept in memory
// and mirrored in one file that is rewritten whole (atomically) after a change. The rewrite
// goes through FileUtils::writeFileLater: in the client a burst of changes (of this store or
// of another store of the same file) costs one write, a short while later or at the latest
// on exit or going to the background; reads, also by a store opened on the file meanwhile,
// see the newest values.
//
// File forms: plain, the JSON text of the map; encrypted, the marker's bytes followed by the
// XXTEA cipher text of that JSON under the key (no separator, no length field of our own);
// flushed, empty. The file is read once, when the store is opened.
//
// A file whose content cannot be decoded (or decrypted) is moved aside as "<name>.bad" (or
// "<name>.bad.1", ".bad.2", ... when an earlier copy is there: none is overwritten) and the
// store starts empty, so the next write cannot destroy what might still be recovered. An
// encrypted store is readable and writable by its owner alone (mode 0600).
// Writes report failure to the caller; the new value stays in memory either way.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

class GameState {
public:
    struct Secret {
        std::string key;     // XXTEA key text
        std::string marker;  // letters and digits written in front of the cipher text
    };
    // The account store's key and marker (settings SECRET_KEY and SECRET_SIGN).
    static Secret storeSecret();

    explicit GameState(std::string path);               // plain store
    GameState(std::string path, Secret secret);          // encrypted store

    // Stores the value (null removes the key), then rewrites the file (see above). False when
    // the file could not be written (a write held back reports at the next one).
    bool set(const std::string& key, nlohmann::json value);
    // The stored value (a stored false too), else the fallback.
    nlohmann::json get(const std::string& key, nlohmann::json fallback = nullptr) const;
    bool has(const std::string& key) const { return states_.contains(key); }
    // A copy of the whole map.
    nlohmann::json getAll() const { return states_; }
    // Every key that starts with the prefix, with the prefix cut off, mapped to a copy of
    // its value.
    nlohmann::json getAllByPrefix(std::string_view prefix) const;
    // Empties the file; the map in memory stays as it is. False when the write failed.
    bool flush();

    const std::string& path() const { return path_; }
    // True when the opened file was unreadable and has been moved aside.
    bool keptAside() const { return keptAside_; }

private:
    void load();
    void keepAside(const char* why);
    std::string encode() const;
    bool write(std::string_view bytes);

    std::string path_;
    std::optional<Secret> secret_;
    nlohmann::json states_ = nlohmann::json::object();
    bool keptAside_ = false;
};
