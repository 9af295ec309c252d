#pragma once
// The pull of the channel feature switches: one signed POST of platform, channel and host
// version to CHANNEL_CONFIG_URL of the endpoint set in use, retried after min(failures, 30)
// seconds for as long as it fails. The first answer (any status 200 reply, whatever its
// body) is merged into CHANNEL_CONFIGS and ends the pull with callback(true).
//
// The switch HTTP_ENVIRONMENT, when it is a text naming another environment's endpoint set
// than VerType of `game`, moves HTTP_URL_CONFIG to that set.
//
// The retry timer is global and the puller keeps itself alive until it has been answered,
// so the pull goes on after its owner is gone; the owner guards its own callback.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/Scheduler.h>

class ChannelConfig : public std::enable_shared_from_this<ChannelConfig> {
public:
    static constexpr double RETRY_MAX_SECONDS = 30;
    static constexpr double TIMEOUT_SECONDS = 20;

    static std::shared_ptr<ChannelConfig> create();

    void loadRemote(std::function<void(bool)> callback);
    // A decoded reply: anything but an object is ignored.
    void setConfigs(const nlohmann::json& params);
    void resetGlobalParams();

    // The text "0" gives false, the text "1" true; every other value, numbers included, comes
    // back unchanged (a number, 0 too, counts as on).
    static nlohmann::json readFlagBool(const nlohmann::json& value);

    int failCount() const { return failCount_; }
    const nlohmann::json& configs() const { return configs_; }

private:
    void send();
    void onFailed();

    int failCount_ = 0;
    nlohmann::json configs_ = nlohmann::json::object();
    std::function<void(bool)> callback_;
    bool answered_ = false;
};
