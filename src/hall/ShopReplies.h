#pragma once
// Readers of the replies of the shop's operator endpoints: the market's list replies, the
// answers of its posts (buy, take-off, ticket exchange, VIP card purchase) and the ticket
// records. Any bytes may arrive; nothing here throws.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace shop {

// A list reply: the two characters "-1" (around spaces or a line end) for none, else a JSON
// object whose "msg" is the list. Entries that are no objects are left out.
struct ListReply {
    enum class Kind { None, Entries, Unreadable };
    Kind kind = Kind::Unreadable;
    std::vector<nlohmann::json> entries;
};
ListReply readList(const std::string& body);

// The answer of a post: readable when it is a JSON object; its "status" as a whole number
// (a number or a text), absent when missing or no whole number.
struct PostReply {
    bool readable = false;
    std::optional<std::int64_t> status;
    nlohmann::json record;  // the object itself, or null
    bool refused() const { return readable && status == -1; }
};
PostReply readPost(const std::string& body);

// The ticket records: one object per exchange; empty for "-1", an empty body, anything that
// is no JSON list, or a list without objects.
std::vector<nlohmann::json> readRecords(const std::string& body);

}  // namespace shop
