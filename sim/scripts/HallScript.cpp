#include "sim/scripts/HallScript.h"

namespace test_support::hall_script {
namespace {

// Little-endian fields as the client reads them.
class Writer {
public:
    template <typename T>
    Writer& le(T value) {
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bytes_.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
        return *this;
    }
    Writer& cString(const std::string& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
        return *this;
    }
    Bytes take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

}  // namespace

Bytes onlineBody(std::uint32_t total, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& rooms) {
    Writer w;
    w.le<std::uint8_t>(1).le(total).le(static_cast<std::uint16_t>(rooms.size()));
    for (const auto& [level, players] : rooms) w.le(level).le(players);
    return w.take();
}

Bytes reliefBody(std::uint64_t gold, std::int32_t times, std::int32_t timesPerDay) {
    return Writer().le<std::uint8_t>(1).le(gold).le(times).le(timesPerDay).take();
}

Bytes signInBody(std::int32_t award) { return Writer().le<std::uint8_t>(1).le(award).take(); }

Bytes refusedBody(std::uint32_t code) { return Writer().le<std::uint8_t>(0).le(code).take(); }

Bytes rankBody(const std::vector<RankEntry>& entries) {
    Writer w;
    w.le<std::uint8_t>(1).le(static_cast<std::uint16_t>(entries.size()));
    for (const RankEntry& e : entries)
        w.le(e.uid).cString(e.nickname).le(e.gender).cString(e.avatar).le(e.total).le(e.kind);
    return w.take();
}

Bytes presentGoldBody(std::uint16_t uid, std::uint8_t seat, std::uint16_t gold, std::int32_t current,
                      std::int32_t total, const std::string& description) {
    return Writer().le(uid).le(seat).le(gold).le(current).le(total).cString(description).take();
}

}  // namespace test_support::hall_script
