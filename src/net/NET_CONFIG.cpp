/*
 * Answers lookups between the names and numbers of the protocol's constants, and gives the labels
 * of the hand types. Messages come from the header's list; a wider table adds sizes and result
 * codes. Searches by name use the wider table, searches by number the messages alone. Both derived
 * containers are built on first use and not changed afterwards, so returned views stay valid.
 */
#include "net/NET_CONFIG.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

namespace NET_CONFIG {
namespace {

#define NET_CONFIG_ENTRY(name, id) Entry{#name, id},
constexpr Entry kMessages[] = {NET_CONFIG_MESSAGES(NET_CONFIG_ENTRY)};
#undef NET_CONFIG_ENTRY

// Being a local static, the vector is ready even for a caller that runs during another file's
// static initialisation.
const std::vector<Entry>& allEntries() {
    static const std::vector<Entry> all = [] {
        std::vector<Entry> v(std::begin(kMessages), std::end(kMessages));
        v.push_back({"MSG_HEADER_SIZE", MSG_HEADER_SIZE});
        v.push_back({"GAME_PLAYER", GAME_PLAYER});
        const Entry codes[] = {
            {"ERR_UNKOWN", ERR_UNKOWN},
            {"ERR_USER_NOT_FOUND", ERR_USER_NOT_FOUND},
            {"ERR_PASSWORD", ERR_PASSWORD},
            {"ERR_ACCOUT_EXSITS", ERR_ACCOUT_EXSITS},
            {"ERR_SYSTEM", ERR_SYSTEM},
            {"ERR_SESSTION_WRONG", ERR_SESSTION_WRONG},
            {"ERR_SYSTEM_REPAIR", ERR_SYSTEM_REPAIR},
            {"ERR_FULL_ROOM", ERR_FULL_ROOM},
            {"ERR_NOT_ENOUGH_BALANCE", ERR_NOT_ENOUGH_BALANCE},
            {"ERR_NOT_FOUND_ROOM", ERR_NOT_FOUND_ROOM},
        };
        v.insert(v.end(), std::begin(codes), std::end(codes));
        return v;
    }();
    return all;
}

const std::unordered_map<int, std::string_view>& namesById() {
    static const std::unordered_map<int, std::string_view> byId = [] {
        std::unordered_map<int, std::string_view> m;
        for (const Entry& e : kMessages) m.emplace(e.id, e.name);  // first name listed wins
        return m;
    }();
    return byId;
}

}  // namespace

std::span<const Entry> messages() { return kMessages; }

std::span<const Entry> entries() { return allEntries(); }

// Covers messages only, so a number known just as a result code or size gives an empty name,
// although idOf finds that constant by its name.
std::string_view nameOf(int id) {
    auto it = namesById().find(id);
    return it == namesById().end() ? std::string_view{} : it->second;
}

std::optional<int> idOf(std::string_view name) {
    const auto& all = allEntries();
    auto it = std::find_if(all.begin(), all.end(), [&](const Entry& e) { return e.name == name; });
    if (it == all.end()) return std::nullopt;
    return it->id;
}

}  // namespace NET_CONFIG

std::string_view handTypeLabel(int handType) {
    static constexpr std::array<std::string_view, 7> kLabels = {
        "单牌", "对子", "顺子", "金花", "顺金", "豹子", ""};
    // The check comes before the cast, which would turn a negative difference into a huge index.
    // CT_SPECIAL may lie at most 6 above CT_SINGLE, or the index would pass the seven labels.
    if (handType < CT_SINGLE || handType > CT_SPECIAL) return {};
    return kLabels[static_cast<std::size_t>(handType - CT_SINGLE)];
}
