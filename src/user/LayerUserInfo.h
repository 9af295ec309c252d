#pragma once
// The player card: avatar, name, gender, uid, VIP badge, gold, diamonds, tickets, fortune
// title, charm, address, signature and the five gift counts of one player, with the actions
// that fit where it was opened (`code`, below) and whose card it is. It asks the game server
// for the player's detail record unless the record it got carries one already, and redraws
// itself when that arrives. A touch outside the panel closes it.
//
// code: 0 a seat at the card table, 1 the friends list, 2 the rivals, 3 a search result,
// 4 the friends screen of a private table, 10 the lists of the lobby (rank, broadcast record,
// the wheel's winners). Another player's card offers a gift, adding a friend, a kick from the
// table or the deletion of a friend; the own card the sale of gifts and a withdrawal.
//
// A long address or signature scrolls back and forth on its line.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dialog/PanelPopup.h"
#include "engine/Sprite.h"
#include "user/PlayerInfoScreen.h"

class LayerUserInfo : public PlayerInfoScreen {
public:
    static constexpr engine::Size kPanel{560, 340};
    static constexpr int kGiftPickerTag = 898;
    static constexpr int kGiftPickerZ = 999;
    static constexpr int kAddFriendZ = 999;
    static constexpr int kConfirmZ = 1999;
    static constexpr int kSaleZ = 1099;
    static constexpr int kWithdrawZ = 2999;
    static constexpr double kRequestGap = 5;      // seconds between plain friend requests to one player
    static constexpr double kRefusalWait = 180;   // seconds after a refusal
    static constexpr float kMarqueeSpeed = 20;    // points a second
    static constexpr double kMarqueeWait = 0.5;
    static constexpr float kAddressWidth = 185;
    static constexpr float kSignatureWidth = 278;

    static constexpr const char* kTooOftenText = "请求过于频繁,请稍后再添加好友！";
    static constexpr const char* kRefusedText = "对方已经拒绝加你为好友,请稍后再添加好友！";
    static constexpr const char* kSentText = "发送好友请求成功！";
    static constexpr const char* kVipText = "VIP等级不够！";
    static constexpr const char* kPlayingText = "玩家在游戏中,不能踢出桌子";

    // The buttons a card offers, by their titles, in order.
    static std::vector<std::string> buttonsFor(bool me, int code, std::optional<int> scene);

    LayerUserInfo() : LayerUserInfo(false, nlohmann::json::object()) {}
    // me: the own card. player: a seat record or a user-detail record. location: the seat's
    // screen location 1..5, 0 outside the tables. uid: the own uid (passed to the gift
    // picker). extend: the table's {"pos","targetPos"} text, passed on as given. cb: the
    // opener's refresh, passed to the sale popup. closeCb: called whenever the card closes
    // itself.
    LayerUserInfo(bool me, const nlohmann::json& player, int location = 0, std::int64_t uid = 0,
                  std::string extend = {}, std::function<void()> cb = nullptr, int code = 0,
                  std::function<void()> closeCb = nullptr);

    // Redraws from a record of the shown uid; anything else is ignored.
    void updateInfo(const nlohmann::json& record) override;

    std::int64_t shownUid() const { return shownUid_; }
    int code() const { return code_; }
    void close();

    // The arguments as given (the card table and its tests read them).
    bool isSelf = false;
    int location = 0;
    std::int64_t ownUid = 0;
    std::string extra;
    std::function<void()> refresh;
    std::function<void()> closeCb;

    void onEnter() override;

private:
    class Panel;
    void buildGiftRow();
    void buildButtons();
    void applyDetail(const nlohmann::json& detail);
    void addBaseInfo(const nlohmann::json& record);
    void drawBaseInfo(const nlohmann::json& record);
    void redrawBaseInfo(const nlohmann::json& record);
    void writeGiftCounts(const nlohmann::json& gifts);
    void setVip(std::int64_t vipType);
    std::shared_ptr<engine::Label> lineLabel(const std::string& name, float width, engine::Vec2 at);
    void setLine(const std::string& name, const std::string& text);
    void setText(const std::string& name, const std::string& text);

    void sendGift();
    void addFriend();
    void kick();
    void deleteFriend();
    void sellGifts();
    void withdraw();

    std::shared_ptr<Panel> frame_;
    std::map<std::string, std::shared_ptr<engine::Label>> labels_;
    std::map<std::string, float> lineWidths_;  // the marquee lines
    std::shared_ptr<engine::Sprite> vipBadge_;
    engine::NodePtr avatarFrame_;
    std::int64_t shownUid_ = 0;
    int code_ = 0;
    bool baseDrawn_ = false;
    bool started_ = false;
};
