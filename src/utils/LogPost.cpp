/*
 * Builds the three kinds of log post from the global `game` and hands them to the HTTP layer
 * without callbacks. Player figures go through one tolerant reader, so a missing or malformed
 * record yields zeros instead of stopping a post.
 */
#include "utils/LogPost.h"

#include <cstdint>

#include <engine/Json.h>
#include <nlohmann/json.hpp>

#include "HttpUtils.h"
#include "Http_url_config.h"
#include "config.h"
#include "game.h"
#include "tq_framework/net/HTTP.h"

namespace {

constexpr std::int64_t UID_BEFORE_LOGIN = 100;

// A whole-number field of the own player record; 0 when absent or not a number.
std::int64_t playerNumber(const char* field) {
    // The record may not be an object yet, so its type is tested before the lookup; a number that
    // wholeNumber cannot convert also becomes 0.
    const nlohmann::json& player = game.player;
    if (!player.is_object()) return 0;
    auto it = player.find(field);
    if (it == player.end() || !it->is_number()) return 0;
    return engine::wholeNumber(*it).value_or(0);
}

}  // namespace

void postError(const std::string& text) {
    tq::HTTP::Params fields{
        {"uid", std::to_string(game.uid.value_or(UID_BEFORE_LOGIN))},
        {"type", std::to_string(game.currentScene.value_or(0))},
        {"err", text},
        {"ver", VERSION_HOST},
    };
    tq::HTTP::post(httpUrl("ERROR_URL"), fields, {}, {});
}

void postBroadcastLog(const std::string& text, int type) {
    if (text.empty()) return;
    const nlohmann::json record = {
        {"uid", playerNumber("uid")}, {"type", type}, {"err", text}, {"ver", VERSION_HOST}};
    utils::postData(nullptr, httpUrl("BROADCAST_LOG"), record);
}

namespace utils {

void behavior(int type, const std::string& name) {
    if (type != BEHAVIOR_SHOP) return;
    const nlohmann::json record = {
        {"tname", BEHAVIOR_SHOP},
        {"user_id", playerNumber("uid")},
        {"viplevel", playerNumber("vipType")},
        {"gold", playerNumber("vm")},
        {"bNum", playerNumber("wonCount") + playerNumber("lostCount")},
        {"ename", name},
    };
    tq::HTTP::post(httpUrl("LOG_URL"), tq::HTTP::Params{{"params", jsonText(record)}}, {}, {});
}

}  // namespace utils
