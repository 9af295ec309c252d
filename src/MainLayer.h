#pragma once
// Base of the main layer of every scene (`curLayer` of `game`). Other modules call these
// members on whatever main layer is running; each scene's layer overrides the ones it can
// receive and the rest do nothing, so a call never fails because the running layer lacks
// a member.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/Label.h>
#include <engine/Node.h>

class MainLayer : public engine::Layer {
public:
    // The lobby passes (data, refresh); the card table passes the uid whose seat changed.
    virtual void updateMyInfo(const nlohmann::json& data = nullptr, bool refresh = false) {
        (void)data;
        (void)refresh;
    }
    // location: screen seat 1..5 (5 is the own seat); add true shows the off-line mark.
    virtual void updatePlayerNetState(int location, bool add = false) {
        (void)location;
        (void)add;
    }
    virtual void updatePlayerBtnImg() {}
    virtual void setTaskNumString() {}
    virtual void setFriendMsgNumString() {}
    virtual void showBroadRecord() {}
    virtual void showShop(const nlohmann::json& args = nullptr) { (void)args; }
    virtual void entryTable(std::optional<int> tableLevel = std::nullopt,
                            std::optional<long long> tableId = std::nullopt) {
        (void)tableLevel;
        (void)tableId;
    }
    virtual void removeFirstNode() {}
    virtual void addUpdateAnim() {}
    virtual void onBackToHall() {}
    virtual void onReadyClick() {}
    virtual void setOtherOperateBtnState(bool enabled) { (void)enabled; }
    // The lobby: drops its bind-account tip once the account is bound; forgets its slot
    // machine once that screen has closed.
    virtual void removeBindTips() {}
    virtual void pullBaClosed(const engine::Node& slot) { (void)slot; }

    // The seat record at a screen location 1..5, or nullptr. By default the entry of
    // `players`; the card table answers location 5 with the own player record.
    virtual nlohmann::json* seat(int location) {
        return const_cast<nlohmann::json*>(static_cast<const MainLayer&>(*this).seat(location));
    }
    virtual const nlohmann::json* seat(int location) const {
        if (!players.is_object()) return nullptr;
        const auto it = players.find(std::to_string(location));
        return it == players.end() || it->is_null() ? nullptr : &*it;
    }

    // Fields other modules read. Absent (null / empty) on layers that have no such thing.
    // Seat records by screen location "1".."5" ("5" the own seat); null: a layer without seats.
    nlohmann::json players;
    engine::NodePtr layerview;    // the open big screen (shop, profile ...)
    engine::NodePtr taskLayer;    // the open task screen
    engine::NodePtr layerFriend;  // the open friends screen
    engine::NodePtr widgetBroad;  // the lobby's broadcast ticker
    engine::NodePtr warningTips;  // the open gold-warning dialog of the card table

    // Card-table nodes and flags that the table utilities reach; absent on other layers.
    engine::NodePtr playerNode;  // the seats: button tag = location, badge node tag 100 + location
    engine::NodePtr myProgress;  // the own turn timer
    std::shared_ptr<engine::Label> waitingNextLabel;  // tells a watching player to wait for the next hand
    bool inPlaying = false;      // a hand runs with seated players in it
    engine::NodePtr cardStatusNode;  // hand-type badges and the like
    engine::NodePtr myCardTypeSp;    // the own hand-type badge
};

using MainLayerPtr = std::shared_ptr<MainLayer>;
