#pragma once
// `LocalStorage` of the framework table `tq`: a key-value store held as one JSON object in
// one file, plain or encrypted, read once when the store is made and rewritten whole
// (atomically) by every write. The rewrite is held back as FileUtils::writeFileLater holds
// it (a burst of writes costs one), unless the store writes at once: a store whose write
// must be on disk before the caller goes on (held receipts) says so.
//
// Keys are stored upper-cased (ASCII), so a key is found again in any mix of cases; values
// are any JSON value. Files:
//   plain       <folder>.noencrypt<filename>: the JSON text of the map;
//   encrypted   <folder><filename>: Base64 of the XXTEA cipher text of that JSON under the
//               key (the engine's XXTEA framing, as the client's own GameState store uses).
//
// A file that cannot be read or decoded (damaged, wrong key, not a JSON map) is moved aside
// as "<file>.bad" (or "<file>.bad.1", ".bad.2", ... when an earlier copy is there: none is
// overwritten) and the store starts empty, so the next write cannot destroy what might still
// be recovered. Every write answers whether the file was written; the new values stay in
// memory either way. An encrypted file is readable and writable by its owner alone (0600).

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/EventDispatcher.h>

namespace tq {

class LocalStorage {
public:
    static constexpr const char* VALUE_CHANGED = "VALUE_CHANGED";  // {k, from, v}
    static constexpr const char* kPlainPrefix = ".noencrypt";

    // An empty `path` is the writable folder, an empty `key` the built-in key (setting
    // TQ_STORAGE_KEY). The folder is created when missing.
    LocalStorage(const std::string& path, std::string filename, bool isEncrypt = false, std::string key = {});
    virtual ~LocalStorage() = default;
    LocalStorage(const LocalStorage&) = delete;
    LocalStorage& operator=(const LocalStorage&) = delete;

    // Stores the value when it differs from the one held and then dispatches VALUE_CHANGED;
    // rewrites the file unless `sync` is false, also when nothing changed. False when the
    // rewrite failed.
    virtual bool set(const std::string& key, const nlohmann::json& value, bool sync = true);
    // The value under the upper-cased key, null when none.
    nlohmann::json get(const std::string& key) const;
    nlohmann::json getAll() const { return data_; }
    // `set` of every member without writing, then one rewrite.
    bool setMulti(const nlohmann::json& params);
    // `set` (without writing) of every member whose key holds nothing yet, then one rewrite.
    bool setDefaults(const nlohmann::json& defaults);
    // Forgets every entry (no events), then rewrites the file.
    bool removeAll();

    engine::EventDispatcher& events() { return events_; }
    // Every write then reaches the disk before it returns.
    void setWritesAtOnce(bool atOnce) { writesAtOnce_ = atOnce; }

    const std::string& filePath() const { return filePath_; }
    bool isEncrypt() const { return isEncrypt_; }
    // True when the file found at start could not be decoded and was moved aside.
    bool keptAside() const { return keptAside_; }

    // The map in a copy that was moved aside (engine::FileUtils::keptAsideCopies of
    // filePath()), read as this store reads its file; absent while it cannot be decoded.
    std::optional<nlohmann::json> readKeptAside(const std::string& copyPath) const;

    static std::string upperKey(const std::string& key);
    static std::string defaultKey();

protected:
    bool save();

private:
    struct Decoded {
        std::optional<nlohmann::json> map;
        const char* why;  // when there is no map
    };
    static Decoded decode(const std::string& bytes, bool isEncrypt, const std::string& key);
    void load();
    void keepAside(const char* why);

    std::string fileName_;
    std::string writePath_;
    std::string encryptKey_;
    bool isEncrypt_;
    std::string filePath_;
    nlohmann::json data_ = nlohmann::json::object();
    bool keptAside_ = false;
    bool writesAtOnce_ = false;
    engine::EventDispatcher events_;
};

}  // namespace tq
