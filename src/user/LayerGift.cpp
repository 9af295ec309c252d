/*
 * Builds a picker of gift or paid-expression tiles and turns a press into a server request plus a
 * local animation. The constructor chooses one of two layouts, and each tile's click handler
 * passes its 1-based id to the matching press method. That method looks up the price, checks it
 * against the player's gold and the sending floor, and then sends. Prices, gold and room limits
 * are read from `game` again at each press, so the check does not depend on what the labels showed
 * when the box was built.
 */
#include "user/LayerGift.h"

#include <algorithm>

#include "Constants.h"
#include "JavaUtils.h"
#include "game.h"
#include "net/Net.h"
#include "user/LayerInteractive.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"
#include "utils/Sound.h"
#include "utils/Toast.h"

namespace {

constexpr engine::Size kGiftBox{560, 180};
constexpr engine::Size kExpressionBox{560, 240};
constexpr std::uint8_t kShade = 80;
constexpr engine::Color3B kPriceColour{255, 255, 0};
constexpr const char* kTenfoldHint = "勾选【十连发】连发十次互动表情（手枪除外）";

// Folds missing, zero and negative values into "nothing", so callers need to test just for
// presence: 0 gives nothing, 1 gives 1.
std::optional<std::int64_t> positive(std::optional<std::int64_t> value) {
    if (!value || *value <= 0) return std::nullopt;
    return value;
}

// A player record without the field counts as holding 0 gold.
std::int64_t ownGold() { return utils::wholeField(game.player, "vm").value_or(0); }

}  // namespace

std::shared_ptr<LayerGift> LayerGift::create(int kind, int location, std::int64_t ownUid, std::int64_t targetUid,
                                             std::string extra, std::function<void()> callback) {
    return std::make_shared<LayerGift>(kind, location, ownUid, targetUid, std::move(extra), std::move(callback));
}

// The base class is initialised before `kind_`, so its arguments test the parameter `kind`. Any
// kind other than kPaidExpression gets the gift layout.
LayerGift::LayerGift(int kind, int location, std::int64_t ownUid, std::int64_t targetUid, std::string extra,
                     std::function<void()> callback)
    : PanelPopup(kind == kPaidExpression ? kExpressionBox : kGiftBox, kind == kPaidExpression ? "互动表情" : "赠送礼物",
                 kShade),
      kind_(kind),
      location_(location),
      ownUid_(ownUid),
      targetUid_(targetUid),
      extra_(std::move(extra)),
      callback_(std::move(callback)) {
    setName("LayerGift");
    if (kind_ == kPaidExpression)
        buildExpressions();
    else
        buildGifts();
}

std::int64_t LayerGift::sendingFloor() {
    const bool atTable = game.currentScene == Constants::GAME_STATE::IN_TABLE;
    const int level = atTable ? game.tableLevel.value_or(1) : 1;
    auto room = game.rooms.find(level);
    if (room == game.rooms.end()) return 0;
    // This tests `tableLevel` itself, not the defaulted `level`: with no level set, room 1 is used
    // but the 3 x `cellVm` rule applies. A `cellVm` of 200 then gives a floor of 600.
    if (game.tableLevel == 1) return utils::wholeField(room->second, "lowerLimit").value_or(0);
    return 3 * utils::wholeField(room->second, "cellVm").value_or(0);
}

std::optional<std::int64_t> LayerGift::giftPrice(int giftId) {
    // Ids start at 1 and rows at 0, so id 0 would index row -1. With four rows, id 4 reads row 3
    // and id 5 yields nothing.
    if (giftId < 1 || !game.giftConfig.is_array() || static_cast<std::size_t>(giftId) > game.giftConfig.size())
        return std::nullopt;
    return positive(utils::wholeField(game.giftConfig[giftId - 1], "buygold"));
}

std::optional<std::int64_t> LayerGift::expressionPrice() {
    return positive(utils::wholeField(game.configBase, "expressgold"));
}

void LayerGift::buildGifts() {
    const engine::Size size = panelSize();
    for (int id = 1; id <= 5; ++id) {
        // Tile 3 sits in the middle; in a panel 560 wide the centres fall at 70, 175, 280, 385 and
        // 490.
        const float x = size.width / 2 + (id - 3) * kTileGap;
        auto tile = engine::Button::create(LayerInteractive::giftPicture(id));
        tile->setContentSize({80, 80});
        tile->setPosition({x, 95});
        tile->setName("gift" + std::to_string(id));
        tile->setClickCallback([this, id](engine::Widget&) {
            // Pressing removes the picker from its parent, which may drop the last reference to
            // it. This local one keeps the object alive until the handler returns.
            auto self = shared_from_this();
            pressGift(id);
        });
        panel()->addChild(tile, 3);
        // A dark plate under each price, so the yellow reads on the light box.
        auto plate = engine::LayerColor::create(engine::Color4B{60, 35, 20, 200});
        plate->setContentSize({98, 26});
        // Half the plate's width to the left of x, and 27 + 26 / 2 = 40 puts its middle at the
        // height of the price label.
        plate->setPosition({x - 49, 27});
        panel()->addChild(plate, 1);
        // A gift without a usable price shows "--" but its tile can still be pressed; pressGift
        // then refuses it.
        const auto price = giftPrice(id);
        auto label = addLabel(price ? utils::numConversion(*price) : "--", 18, {x, 40});
        label->setColor(kPriceColour);
    }
}

void LayerGift::buildExpressions() {
    const engine::Size size = panelSize();
    for (int id = 1; id <= 5; ++id) {
        const float x = size.width / 2 + (id - 3) * kTileGap;
        auto tile = engine::Button::create(LayerInteractive::expressionIcon(id));
        tile->setContentSize({60, 60});
        tile->setScale(1.2f);
        tile->setPosition({x, 150});
        tile->setName("express" + std::to_string(id));
        tile->setClickCallback([this, id](engine::Widget&) {
            auto self = shared_from_this();
            pressExpression(id);
        });
        panel()->addChild(tile, 3);
    }
    // The configured price, not a fixed one: the server charges `expressgold`.
    const auto price = expressionPrice();
    // A missing price is displayed as 0 here, while pressExpression refuses to send without one.
    addLabel("表情每使用一次扣费" + std::to_string(price.value_or(0)) + "金币", 18, {size.width / 2, 92})
        ->setName("priceLine");
    addLabel(kTenfoldHint, 18, {size.width / 2 + 20, 58});
    tenfoldBox_ = engine::CheckBox::create("texture/table/table_btn_follow_all_off.png",
                                           "texture/table/table_btn_follow_all_on.png");
    tenfoldBox_->setContentSize({30, 30});
    tenfoldBox_->setPosition({size.width / 2 - 210, 58});
    tenfoldBox_->setName("tenfold");
    // The flag is toggled rather than set from the callback's argument, so it stays in step with
    // the box as long as both start off and each call means one change.
    tenfoldBox_->setSelectionCallback([this](engine::CheckBox&, bool) { tenfold_ = !tenfold_; });
    panel()->addChild(tenfoldBox_, 3);
}

// Whatever the outcome, the picker closes. Members are still read after the removal, so the caller
// must hold a reference, as the tile handler does.
void LayerGift::pressGift(int giftId) {
    const auto price = giftPrice(giftId);
    if (!price) {
        utils::showToast(kNoPriceText);
        return removeFromParent();
    }
    // What remains may equal the floor: with a floor of 4000 and a price of 1000, 5000 gold passes
    // and 4999 is refused.
    if (ownGold() - *price < sendingFloor()) {
        utils::showToast(kGiftShortText);
        return removeFromParent();
    }
    removeFromParent();
    // The reply handler captures nothing from the picker, which has already been removed by then.
    // It overwrites the stored gold with the reported value instead of subtracting the price.
    Net.reqSendGift(targetUid_, giftId, [](std::int64_t gold) {
        game.player["vm"] = gold;
        utils::updateMyInfo();
    });
    // The request has gone out by now; without a target seat or a tip layer, just the animation
    // and the usage count are skipped.
    if (location_ <= 0 || !game.tipLayer) return;
    const int gender = static_cast<int>(utils::wholeField(game.player, "gender").value_or(0));
    game.tipLayer->addChild(LayerInteractive::create(game.curLayer, kOwnLocation, location_, giftId, true, gender),
                            kAnimationZ);
    utils::userCount("reqSendGift", std::to_string(location_) + "/" + std::to_string(giftId));
}

// Unlike pressGift, a refusal here leaves the picker open, so the player can untick tenfold or
// choose again.
void LayerGift::pressExpression(int expressionId) {
    const auto unit = expressionPrice();
    if (!unit) {
        utils::showToast(kNoExpressionPriceText);
        return;
    }
    const std::int64_t price = tenfold_ ? kTenfold * *unit : *unit;
    if (ownGold() - price < sendingFloor()) {
        utils::showToast(kExpressionShortText);
        return;
    }
    // The pistol is sent with flag 0 even when the box is ticked.
    const int flag = tenfold_ && expressionId != LayerInteractive::kPistol ? 1 : 0;
    Net.sendPayExpressionRet(utils::ownUid().value_or(0), targetUid_, expressionId, flag);
    // The raw tick can be passed on, because playPayExpressionRet itself limits the pistol to one
    // animation.
    if (location_ > 0) utils::playPayExpressionRet(kOwnLocation, location_, expressionId, tenfold_ ? 1 : 0);
    removeFromParent();
    utils::userCount("hudongbiaoqing", std::to_string(location_) + "/" + std::to_string(expressionId));
}
