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

// The friends screen (source 1 lobby, 2 private table).
class LayerFriend : public engine::Layer {
public:
    explicit LayerFriend(int source = 1) : source_(source) {}
    int source() const { return source_; }
    // Refreshes that friend's badge.
    virtual void update(std::int64_t uid) { (void)uid; }

private:
    int source_;
};

// A big screen that shows a player record: the player card and the own info centre.
class PlayerInfoScreen : public engine::Layer {
public:
    virtual void updateInfo(const nlohmann::json& record) { record_ = record; }
    const nlohmann::json& record() const { return record_; }

private:
    nlohmann::json record_;
};

// The player card of a seated player: the own card (`isSelf`) refreshes the table's own
// figures through `refresh`; another player's card carries {"pos","targetPos"} in `extra`.
class LayerUserInfo : public PlayerInfoScreen {
public:
    LayerUserInfo() = default;
    LayerUserInfo(bool self, const nlohmann::json& player, int seatLocation, std::int64_t own, std::string extraText,
                  std::function<void()> refreshCallback)
        : isSelf(self), location(seatLocation), ownUid(own), extra(std::move(extraText)),
          refresh(std::move(refreshCallback)) {
        updateInfo(player);
    }
    bool isSelf = false;
    int location = 0;
    std::int64_t ownUid = 0;
    std::string extra;
    std::function<void()> refresh;
};
// The own info centre. Its pages come with their screen; the account popups call these two.
class LayerMyInfo : public PlayerInfoScreen {
public:
    // Rebuilds the account buttons from the stored account.
    virtual void addAccountBtn() {}
    // Refreshes the labels from the player record.
    virtual void updateMyInfo() {}
};
