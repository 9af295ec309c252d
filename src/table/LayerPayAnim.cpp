/*
 * Builds the recharge badge and sets its motion by how the gold compares with the bet step.
 * create() nests a turning background and a button in payNode, so the turn moves the background
 * alone while the pulse scales both. animPlay() asks tableLevelSpeed() for the motion and replaces
 * the running one. addToTable() ties the badge to a table and keeps it in game.payAnim, so that
 * the next call can remove it.
 */
#include "table/LayerPayAnim.h"

#include <engine/Actions.h>
#include <engine/Director.h>

#include "Constants.h"
#include "game.h"
#include "pay/LayerQuickPay.h"
#include "table/LayerTable.h"
#include "utils/PlayerValues.h"

std::shared_ptr<LayerPayAnim> LayerPayAnim::create(std::function<void()> onTap) {
    auto badge = std::make_shared<LayerPayAnim>();
    badge->onTap_ = std::move(onTap);
    const engine::Size s = engine::Director::instance().visibleSize();
    badge->payNode = engine::Node::create();
    badge->payNode->setName("payNode");
    badge->payNode->setPosition(s.width - 150, 100);
    badge->addChild(badge->payNode);
    badge->payBtn = engine::Button::create("#pay1.png");
    badge->payBtn->setName("payBtn");
    if (badge->payBtn->contentSize().width <= 0) badge->payBtn->setContentSize({70, 70});  // the image's size
    // The badge owns the button and the button owns this callback, so the callback holds the badge
    // weakly.
    std::weak_ptr<engine::Node> weak = badge;
    badge->payBtn->setClickCallback([weak](engine::Widget&) {
        auto self = std::static_pointer_cast<LayerPayAnim>(weak.lock());
        if (self && self->onTap_) self->onTap_();
    });
    badge->payNode->addChild(badge->payBtn, 2);
    badge->payBg = engine::Sprite::create("#pay2.png");
    badge->payBg->setName("payBg");
    badge->payNode->addChild(badge->payBg, 1);
    return badge;
}

LayerPayAnim::LayerPayAnim() { setName("LayerPayAnim"); }

std::pair<bool, float> LayerPayAnim::tableLevelSpeed(std::optional<std::int64_t> gold,
                                                     std::optional<std::int64_t> betStep) {
    // Missing values count as 0. With a step of 1000, 30001 gold gives 100 degrees, 30000 gives
    // 240, and 15000 gives 180 with the pulse, as both limits are strict. If gold and step are
    // both missing, neither test holds and the badge pulses.
    const std::int64_t g = gold.value_or(0), step = betStep.value_or(0);
    if (g > 30 * step) return {false, 100};
    if (g > 15 * step) return {false, 240};
    return {true, 180};
}

void LayerPayAnim::animPlay(std::optional<std::int64_t> gold, std::optional<std::int64_t> betStep) {
    payBg->stopAllActions();
    payNode->stopAllActions();
    const auto [pulse, angle] = tableLevelSpeed(gold, betStep);
    // The angle is covered in three seconds, so 100, 240 and 180 degrees mean about 33, 80 and 60
    // degrees per second.
    auto turn = engine::RepeatForever::create(engine::RotateBy::create(kTurnSeconds, angle));
    turn->setTag(kTurnTag);
    payBg->runAction(turn);
    if (pulse) {
        // One beat shrinks the badge to 0.6 and brings it back to full size, two seconds each way.
        auto beat = engine::RepeatForever::create(engine::Sequence::create(
            {engine::ScaleTo::create(kPulseSeconds, kPulseScale), engine::ScaleTo::create(kPulseSeconds, 1)}));
        beat->setTag(kPulseTag);
        payNode->runAction(beat);
    }
}

std::shared_ptr<LayerPayAnim> LayerPayAnim::addToTable(LayerTable& table) {
    // The old badge is removed before game.payAnim is overwritten, so a table entered again does
    // not end up with two.
    if (game.payAnim) game.payAnim->removeFromParent();
    auto badge = create([] {
        // The layer is looked up when the button is tapped, not when the badge is made; without a
        // tipLayer the tap does nothing.
        if (!game.tipLayer) return;
        game.tipLayer->addChild(LayerQuickPay::create(std::string(Constants::PAYSOURCE::TABLE_RECHARGE)),
                                kQuickPayDepth);
    });
    table.addChild(badge, kTableZ);
    game.payAnim = badge;
    badge->animPlay(utils::wholeField(game.player, "vm"), table.getVm(table.curVmIndex));
    return badge;
}
