/*
 * Keeps the whole map in memory and treats the file as a copy of it: reading happens once in the
 * constructor, and every save serializes the full map. Encrypted content passes through JSON,
 * XXTEA and Base64 on the way out and the reverse on the way in. Lookups and changes go through
 * the same key folding. The bulk operations change memory entry by entry and save once at the end.
 */
#include "tq_framework/LocalStorage.h"

#include <array>
#include <utility>

#include <engine/Base64.h>
#include <engine/FileUtils.h>
#include <engine/Json.h>
#include <engine/Log.h>
#include <engine/Xxtea.h>

#include "Settings.h"

namespace tq {
namespace {

// Makes the result ready for appending a file name: "save" becomes "save/", while an empty folder
// gives the writable path as it is.
std::string withSeparator(std::string folder) {
    if (folder.empty()) return engine::FileUtils::shared().writablePath();
    if (folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

// The joined pieces serve only as the fallback for the setting. A changed result makes files
// encrypted under the earlier key undecodable for stores that pass no key.
std::string LocalStorage::defaultKey() {
    static constexpr std::array<const char*, 15> kPieces = {"t", "q", "F", "r", "a", "m", "e", "7",
                                                            "k", "V", "2", "s", "L", "o", "9"};
    std::string joined;
    for (const char* piece : kPieces) joined += piece;
    return Settings::get("TQ_STORAGE_KEY", joined);
}

// Only a to z change, independent of locale; other bytes, including UTF-8 ones, stay: "userName1"
// becomes "USERNAME1".
std::string LocalStorage::upperKey(const std::string& key) {
    std::string upper = key;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// The file path is built from the members before it, so their declaration order matters. Folder
// "save" and name "a.dat" give "save/.noencrypta.dat" when plain and "save/a.dat" when encrypted.
LocalStorage::LocalStorage(const std::string& path, std::string filename, bool isEncrypt, std::string key)
    : fileName_(std::move(filename)),
      writePath_(withSeparator(path)),
      encryptKey_(key.empty() ? defaultKey() : std::move(key)),
      isEncrypt_(isEncrypt),
      filePath_(writePath_ + (isEncrypt_ ? "" : kPlainPrefix) + fileName_) {
    auto& files = engine::FileUtils::shared();
    if (!files.isDirectory(writePath_) && !files.createDirectories(writePath_)) {
        ENGINE_LOG(Warn) << "local storage: folder " << writePath_ << " cannot be made";
    }
    load();
}

// Stops at the first stage that fails and names it in the reason; the reason is null exactly when
// there is a map.
LocalStorage::Decoded LocalStorage::decode(const std::string& bytes, bool isEncrypt, const std::string& key) {
    std::optional<std::string> text = bytes;
    if (isEncrypt) {
        const std::optional<std::string> cipher = engine::base64Decode(bytes);
        text = cipher ? engine::xxteaDecrypt(*cipher, key) : std::nullopt;
    }
    if (!text) return {std::nullopt, "does not decrypt"};
    std::optional<nlohmann::json> decoded = engine::parseJson(*text);
    if (!decoded || !decoded->is_object()) return {std::nullopt, "is not a JSON map"};
    return {std::move(decoded), nullptr};
}

std::optional<nlohmann::json> LocalStorage::readKeptAside(const std::string& copyPath) const {
    const std::optional<std::string> bytes = engine::FileUtils::shared().readFile(copyPath);
    if (!bytes) return std::nullopt;
    return decode(*bytes, isEncrypt_, encryptKey_).map;
}

void LocalStorage::load() {
    auto& files = engine::FileUtils::shared();
    const std::optional<std::string> bytes = files.readFile(filePath_);
    if (!bytes) {
        // Missing is the normal first start; something there that cannot be read is kept.
        if (files.exists(filePath_) && !files.isDirectory(filePath_)) keepAside("cannot be read");
        return;
    }
    if (isEncrypt_) files.makePrivate(filePath_);  // a file an older client left readable by all
    Decoded decoded = decode(*bytes, isEncrypt_, encryptKey_);
    if (decoded.map) {
        // The map is replaced only after a full decode, so every failure leaves it empty as
        // constructed.
        data_ = std::move(*decoded.map);
    } else {
        keepAside(decoded.why);
    }
}

void LocalStorage::keepAside(const char* why) {
    auto& files = engine::FileUtils::shared();
    const std::optional<std::string> aside = files.keepAside(filePath_);
    keptAside_ = aside.has_value();
    // The copy holds the same private content, so it gets the same restricted access as the
    // original.
    if (aside && isEncrypt_) files.makePrivate(*aside);
    ENGINE_LOG(Warn) << "local storage " << filePath_ << " " << why
                     << (aside ? "; kept as " + *aside : std::string("; it could not be moved aside"));
}

bool LocalStorage::save() {
    std::string content = engine::jsonText(data_);
    if (isEncrypt_) content = engine::base64Encode(engine::xxteaEncrypt(content, encryptKey_));
    // An encrypted store holds what must stay private (receipts, remembered passwords).
    auto& files = engine::FileUtils::shared();
    // Two choices combine here: at once or held back, and private or ordinary. The held-back call
    // takes privacy as an argument instead of having a separate function.
    const bool written = writesAtOnce_ ? (isEncrypt_ ? files.writePrivateFile(filePath_, content)
                                                     : files.writeFile(filePath_, content))
                                       : files.writeFileLater(filePath_, std::move(content), isEncrypt_);
    if (written) return true;
    ENGINE_LOG(Warn) << "local storage " << filePath_ << " was not written";
    return false;
}

bool LocalStorage::set(const std::string& key, const nlohmann::json& value, bool sync) {
    const std::string k = upperKey(key);
    auto it = data_.find(k);
    // A copy, because the erase or assignment below would destroy the old value that the event
    // still reports.
    const nlohmann::json from = it != data_.end() ? *it : nlohmann::json();
    if (from != value) {
        // Setting null removes the entry; doing so for an absent key compares equal above and
        // raises no event.
        if (value.is_null())
            data_.erase(k);
        else
            data_[k] = value;
        // Sent after the map changes but before any save, so a listener calling get sees the new
        // value.
        events_.dispatch(VALUE_CHANGED, {{"k", k}, {"from", from}, {"v", value}});
    }
    return sync ? save() : true;
}

nlohmann::json LocalStorage::get(const std::string& key) const {
    auto it = data_.find(upperKey(key));
    return it != data_.end() ? *it : nlohmann::json();
}

// Each member goes through the virtual set, so a derived store's own version runs too. Anything
// but an object changes nothing, yet the file is still rewritten.
bool LocalStorage::setMulti(const nlohmann::json& params) {
    if (params.is_object())
        for (const auto& [key, value] : params.items()) set(key, value, false);
    return save();
}

// Each key is looked up afresh, so of two defaults differing only in case, the first one visited
// wins.
bool LocalStorage::setDefaults(const nlohmann::json& defaults) {
    if (defaults.is_object())
        for (const auto& [key, value] : defaults.items())
            if (get(key).is_null()) set(key, value, false);
    return save();
}

bool LocalStorage::removeAll() {
    data_ = nlohmann::json::object();
    return save();
}

}  // namespace tq
