#pragma once
// The friends, chat and profile screens as the protocol client reaches them: what it reads
// of them and the members it calls to refresh them. Their pages come with those screens.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Node.h"

// The one-to-one chat screen; `FriendChatLayer` of `game` holds the one opened last.
class FriendChatLayer : public engine::Layer {
public:
    // friend record {uid, nickname, msgCount}
    static std::shared_ptr<FriendChatLayer> create(const nlohmann::json& friendRecord);
    explicit FriendChatLayer(const nlohmann::json& friendRecord);

    std::int64_t uid() const { return uid_; }
    const nlohmann::json& friendRecord() const { return record_; }
    // Redraws when the history changed.
    virtual void update() { ++redraws_; }
    int redraws() const { return redraws_; }

private:
    nlohmann::json record_;
    std::int64_t uid_ = 0;
    int redraws_ = 0;
};

#include "user/LayerFriend.h"

#include "user/LayerUserInfo.h"

#include "user/LayerMyInfo.h"
