/*
 * Merges, appends and groups JSON values. mergeTable, contactTable, toValueTable and
 * compareFriendInfo write into their first argument, while joinTable and getTableListType build a
 * new value. Copies are shallow in effect: a nested object is replaced whole, not merged key by
 * key.
 */
#include "utils/TableFunctions.h"

#include "engine/Json.h"

namespace utils {
namespace {

using nlohmann::json;

bool isTable(const json& value) { return value.is_array() || value.is_object(); }

// `list` and `from` must be different values, since push_back can reallocate the array being
// walked.
void appendValues(json& list, const json& from) {
    for (const auto& value : from) list.push_back(value);  // items of a list, values of an object
}

// Object keys must be texts, so the number 7 and the text "7" end up under the same key.
std::string keyText(const json& value) { return value.is_string() ? value.get<std::string>() : engine::jsonText(value); }

}  // namespace

json& mergeTable(json& a, const json& b) {
    if (a.is_null() && isTable(b)) a = b.is_array() ? json::array() : json::object();
    if (a.is_object() && b.is_object()) {
        for (auto it = b.begin(); it != b.end(); ++it) a[it.key()] = it.value();
    } else if (a.is_array() && b.is_array()) {
        // Entries of a beyond b's length survive: [1,2,3] merged with [9] gives [9,2,3].
        for (std::size_t i = 0; i < b.size(); ++i) {
            if (i < a.size()) a[i] = b[i];
            else a.push_back(b[i]);
        }
    }
    return a;
}

json* contactTable(json& a, const json& b) {
    if (!isTable(b)) return nullptr;
    // Runs after the check of b, so a refused call leaves a null a as null.
    if (a.is_null()) a = json::array();
    if (!a.is_array()) return nullptr;
    appendValues(a, b);
    return &a;
}

json joinTable(const json& a, const json& b) {
    // Anything but a list in a is dropped, so a null a joined with [1] gives [1].
    json joined = a.is_array() ? a : json::array();
    if (isTable(b)) appendValues(joined, b);
    return joined;
}

json& toValueTable(json& a, const json& b) {
    if (!a.is_object() || !b.is_object()) return a;
    for (auto it = a.begin(); it != a.end(); ++it) {
        auto found = b.find(it.key());
        // A null in b is copied as well, unlike in compareFriendInfo.
        if (found != b.end()) it.value() = *found;
    }
    return a;
}

bool compareFriendInfo(json& a, const json& b) {
    if (!a.is_object()) return true;  // nothing to compare, and no avatar
    bool changed = false;
    if (b.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto found = b.find(it.key());
            // Comparison respects the kind of value: the number 5 and the text "5" differ and
            // count as a change.
            if (found == b.end() || found->is_null() || *found == it.value()) continue;
            it.value() = *found;
            changed = true;
        }
    }
    // Only keys already in a are visited, so an a without an avatar key gains none from b and the
    // result stays true on later calls.
    auto avatar = a.find("avatar");
    return changed || avatar == a.end() || avatar->is_null();
}

json getTableListType(const json& list, const std::string& field) {
    json groups = json::object();
    if (!list.is_array()) return groups;
    for (const auto& record : list) {
        if (!record.is_object()) continue;
        auto value = record.find(field);
        if (value == record.end() || value->is_null()) continue;
        const std::string key = keyText(*value);
        if (!groups.contains(key)) groups[key] = json::array();
        groups[key].push_back(record);
    }
    return groups;
}

}  // namespace utils
