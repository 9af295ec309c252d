/*
 * Pairs each stored value with a second entry holding its save time, and judges age only on
 * reading; an expired value is never deleted here.
 */
#include "tq_framework/DiskCache.h"

#include <ctime>
#include <utility>

namespace tq {

DiskCache::DiskCache(const std::string& path, std::string filename, bool isEncrypt, std::string key, UnixClock now)
    : LocalStorage(path, std::move(filename), isEncrypt, std::move(key)), now_(std::move(now)) {
    if (!now_) now_ = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
}

std::string DiskCache::timeKey(const std::string& key) { return "__k_" + key + "_time"; }

bool DiskCache::set(const std::string& key, const nlohmann::json& value, bool sync) {
    // Saved without writing, so the one rewrite below carries both entries.
    LocalStorage::set(timeKey(key), now_(), false);
    return LocalStorage::set(key, value, sync);
}

DiskCache::Entry DiskCache::get(const std::string& key, double ttl) const {
    const nlohmann::json saved = LocalStorage::get(timeKey(key));
    const double savedAt = saved.is_number() ? saved.get<double>() : 0;
    // Strictly more than ttl: saved at 1000 with ttl 60, a value is still fresh at 1060 and
    // expired at 1061.
    return {ttl < static_cast<double>(now_()) - savedAt, LocalStorage::get(key)};
}

}  // namespace tq
