/*
 * Turns raw reply bodies into values the shop can branch on. Each reader parses with
 * engine::readJson, checks the shape before it touches a field, and returns its default or empty
 * result when the shape is wrong. The readers share no state, so they can be called in any order.
 */
#include "hall/ShopReplies.h"

#include "engine/Json.h"

#include "utils/PlayerValues.h"

namespace shop {
namespace {

bool noneText(const std::string& body) {
    const auto first = body.find_first_not_of(" \t\r\n");
    const auto last = body.find_last_not_of(" \t\r\n");
    return first != std::string::npos && body.compare(first, last - first + 1, "-1") == 0;
}

std::vector<nlohmann::json> objectsOf(const nlohmann::json& list) {
    std::vector<nlohmann::json> out;
    for (const nlohmann::json& e : list)
        if (e.is_object()) out.push_back(e);
    return out;
}

}  // namespace

ListReply readList(const std::string& body) {
    // Tested before parsing: "-1" is itself valid JSON, a number, and would otherwise come back as
    // Unreadable.
    if (noneText(body)) return {ListReply::Kind::None, {}};
    const nlohmann::json reply = engine::readJson(body);
    if (!reply.is_object()) return {};
    const auto it = reply.find("msg");
    if (it == reply.end() || !it->is_array()) return {};
    return {ListReply::Kind::Entries, objectsOf(*it)};
}

PostReply readPost(const std::string& body) {
    nlohmann::json reply = engine::readJson(body);
    if (!reply.is_object()) return {};
    PostReply out;
    out.readable = true;
    out.status = utils::wholeField(reply, "status");
    // Moved last, since wholeField above still reads it.
    out.record = std::move(reply);
    return out;
}

std::vector<nlohmann::json> readRecords(const std::string& body) {
    if (body == "-1") return {};
    const nlohmann::json records = engine::readJson(body);
    return records.is_array() ? objectsOf(records) : std::vector<nlohmann::json>{};
}

}  // namespace shop
