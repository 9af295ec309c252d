#pragma once
// A friend request that comes with a gift pack: the uid of the player to add (typed, or
// preset by the opener), one of three packs (three flowers, a car, a house) and "确  定".
// The server takes the pack's price from the own gold; the request must leave the own gold
// at the first room's `lowerLimit`. The dialog closes at once after sending, and through its
// close button; touches outside it do nothing. Openers add it to `tipLayer` at z 999.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dialog/PanelPopup.h"
#include "engine/CheckBox.h"

class AddFriendGiftLayer : public dialog::PanelPopup {
public:
    static constexpr int kDepth = 999;
    static constexpr const char* kEmptyText = "输入的uid不能为空";
    static constexpr const char* kFormatText = "输入的uid格式不正确";
    static constexpr const char* kShortText = "当前金币不足以赠送礼物后继续游戏！";
    static constexpr const char* kNoPriceText = "该礼物暂时不能赠送";
    static constexpr const char* kSentText = "发送好友请求成功！";
    static constexpr std::size_t kShortestUid = 8;

    struct Pack {
        int giftId;
        int count;
    };
    static constexpr Pack kPacks[3] = {{1, 3}, {3, 1}, {4, 1}};

    // The pack's label from the gift's price: "3x3k" for three flowers at 3000, "60k" for a
    // car at 60000; "--" without a price.
    static std::string packLabel(const Pack& pack);

    // data: absent, or a record whose `uid` presets the uid field. cb: called with no
    // arguments when the dialog closes by its close button or after it has sent.
    static std::shared_ptr<AddFriendGiftLayer> create(const nlohmann::json& data = nullptr,
                                                      std::function<void()> cb = nullptr);
    AddFriendGiftLayer(const nlohmann::json& data, std::function<void()> cb);

    int selectedPack() const { return selected_; }
    std::string uidText() const;
    void confirm();

private:
    void select(int pack);

    std::function<void()> cb_;
    std::shared_ptr<engine::EditBox> uidBox_;
    std::vector<std::shared_ptr<engine::CheckBox>> radios_;
    int selected_ = 0;
};
