#pragma once
// `DiskCache` of the framework table `tq`: a LocalStorage that also keeps, for every key it
// sets, the save time in whole Unix seconds under the key "__k_<key>_time" (upper-cased
// with the rest, like every key).

#include <cstdint>
#include <functional>
#include <string>

#include "tq_framework/LocalStorage.h"

namespace tq {

class DiskCache : public LocalStorage {
public:
    using UnixClock = std::function<std::int64_t()>;
    static constexpr double kDefaultTtl = 60;

    // As LocalStorage; `now` gives the Unix time (default: the system clock).
    DiskCache(const std::string& path, std::string filename, bool isEncrypt = false, std::string key = {},
              UnixClock now = {});

    // Stores the save time (without writing), then the value as LocalStorage::set does.
    bool set(const std::string& key, const nlohmann::json& value, bool sync = true) override;

    struct Entry {
        bool isExpired = false;  // more than `ttl` seconds since the save (never saved: since 1970)
        nlohmann::json value;    // given whether expired or not
    };
    Entry get(const std::string& key, double ttl = kDefaultTtl) const;

    static std::string timeKey(const std::string& key);

private:
    UnixClock now_;
};

}  // namespace tq
