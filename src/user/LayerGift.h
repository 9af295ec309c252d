#pragma once
// The gift and paid-expression picker: five tiles in a box over a dimmed screen. Kind 1 sends
// a gift (flower, egg, car, house, plane) bought from the own gold; kind 2 sends a paid
// interactive expression, once or ten times (the pistol only once). A send must leave the
// own gold at the sending floor (`sendingFloor`). The own send is animated at once from the
// own seat (location 5) when the target's seat location is known. A touch outside the box
// closes the picker.
//
// The card table opens kind 2 from a seat's gift button on `tipLayer` of `game` at z 99; the
// player card opens kind 1 on `alertLayer` at z 999.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dialog/PanelPopup.h"
#include "engine/CheckBox.h"

class LayerGift : public dialog::PanelPopup {
public:
    static constexpr int kGift = 1;
    static constexpr int kPaidExpression = 2;
    static constexpr int kOwnLocation = 5;
    static constexpr int kAnimationZ = 999;
    static constexpr float kTileGap = 105;
    static constexpr int kTenfold = 10;
    static constexpr const char* kGiftShortText = "当前金币不足以赠送礼物后继续游戏！";
    static constexpr const char* kExpressionShortText = "当前金币不足发送互动表情，请前往充值！";
    static constexpr const char* kNoPriceText = "该礼物暂时不能赠送";
    static constexpr const char* kNoExpressionPriceText = "互动表情暂时不能使用";

    // `location`: the target seat's screen location 1..4, 0 when there is none (the lobby).
    // `ownUid` and `extra` are kept as given; the own uid of the player record is what is sent.
    static std::shared_ptr<LayerGift> create(int kind, int location, std::int64_t ownUid, std::int64_t targetUid,
                                             std::string extra = {}, std::function<void()> callback = nullptr);
    LayerGift(int kind, int location, std::int64_t ownUid, std::int64_t targetUid, std::string extra,
              std::function<void()> callback);

    int kind() const { return kind_; }
    int location() const { return location_; }
    std::int64_t ownUid() const { return ownUid_; }
    std::int64_t targetUid() const { return targetUid_; }
    const std::string& extra() const { return extra_; }
    bool tenfold() const { return tenfold_; }

    // The gold a send must leave: at a card table the room of `tableLevel` (level 1 when
    // absent), elsewhere room 1; its `lowerLimit` when `tableLevel` is 1, else 3 x `cellVm`.
    static std::int64_t sendingFloor();
    // `buygold` of the gift's row of `giftConfig`; nothing when the row is missing or its
    // price is not above 0.
    static std::optional<std::int64_t> giftPrice(int giftId);
    // `expressgold` of `configBase`, on the same terms.
    static std::optional<std::int64_t> expressionPrice();

    void pressGift(int giftId);
    void pressExpression(int expressionId);

private:
    void onOutsideTap() override { removeFromParent(); }
    void buildGifts();
    void buildExpressions();

    int kind_;
    int location_;
    std::int64_t ownUid_;
    std::int64_t targetUid_;
    std::string extra_;
    std::function<void()> callback_;
    bool tenfold_ = false;
    std::shared_ptr<engine::CheckBox> tenfoldBox_;
};
