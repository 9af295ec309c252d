/*
 * Fetches the channel switches and merges them into the global configuration. A failed post goes
 * through onFailed back into send, while a reply runs setConfigs and resetGlobalParams before the
 * callback, so the callback already sees the merged values. The object must be owned by a
 * shared_ptr, since send and onFailed call shared_from_this.
 */
#include "startupdate/ChannelConfig.h"

#include <algorithm>
#include <cctype>

#include <engine/Device.h>
#include <engine/Director.h>
#include <engine/Json.h>
#include <engine/Log.h>

#include "ApiBase.h"
#include "Http_url_config.h"
#include "config.h"
#include "config_extend.h"
#include "game.h"
#include "tq_framework/net/HTTP.h"

namespace {

constexpr int kPlatformIOS = 1;
constexpr int kPlatformOther = 2;

std::string upperCase(std::string text) {
    // The unsigned char parameter matters: std::toupper is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

}  // namespace

std::shared_ptr<ChannelConfig> ChannelConfig::create() { return std::make_shared<ChannelConfig>(); }

void ChannelConfig::loadRemote(std::function<void(bool)> callback) {
    callback_ = std::move(callback);
    send();
}

void ChannelConfig::send() {
    nlohmann::json params = {
        {"platform", engine::Device::shared().isIOS() ? kPlatformIOS : kPlatformOther},
        {"channel", GAME_CHANNEL_ID},
        {"version", VERSION_HOST},
    };
    const tq::HTTP::Params form = ApiBase::makeApiParams(params);
    // The address is looked up on every attempt, so a retry uses the endpoint set in force at that
    // moment.
    auto it = HTTP_URL_CONFIG.find("CHANNEL_CONFIG_URL");
    const std::string url = it == HTTP_URL_CONFIG.end() ? std::string() : it->second;
    auto self = shared_from_this();
    tq::HTTP::post(
        url, form,
        [self](const std::string& body) {
            // Only the first reply counts; a later one neither merges again nor repeats the
            // callback.
            if (self->answered_) return;
            self->answered_ = true;
            self->setConfigs(engine::readJson(body));
            if (self->callback_) self->callback_(true);
        },
        [self] { self->onFailed(); }, TIMEOUT_SECONDS);
}

void ChannelConfig::onFailed() {
    ++failCount_;
    // The first failure waits 1 second, the twelfth 12, the fortieth 30.
    const double pause = std::min<double>(failCount_, RETRY_MAX_SECONDS);
    auto self = shared_from_this();
    engine::Director::instance().scheduler().scheduleOnce([self] { self->send(); }, pause);
}

nlohmann::json ChannelConfig::readFlagBool(const nlohmann::json& value) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == "0") return false;
        if (text == "1") return true;
        return value;
    }
    // Numbers are kept as they came; the screens count any of them, 0 too, as on.
    return value;
}

void ChannelConfig::setConfigs(const nlohmann::json& params) {
    if (!params.is_object()) return;
    // Keys are stored in upper case, so names differing only in case share one entry and the one
    // visited last wins.
    for (const auto& [key, value] : params.items()) configs_[upperCase(key)] = readFlagBool(value);
    resetGlobalParams();
}

void ChannelConfig::resetGlobalParams() {
    // Switches absent from the reply keep their earlier global values.
    for (const auto& [key, value] : configs_.items()) CHANNEL_CONFIGS[key] = value;

    const auto env = CHANNEL_CONFIGS.find("HTTP_ENVIRONMENT");
    // A reply of "0" or "1" has already become a boolean here and so never selects an environment.
    if (env == CHANNEL_CONFIGS.end() || !env->is_string()) return;
    const std::string letter = env->get<std::string>();
    if (letter == game.VerType) return;
    auto set = HTTP_ALL_URLS.find(letter);
    if (set == HTTP_ALL_URLS.end()) return;
    // The whole set is replaced, not merged, and an unknown letter has already returned above.
    HTTP_URL_CONFIG = set->second;
    ENGINE_LOG(Info) << "HTTP_URL_CONFIG change to " << letter << " ";
}
