/*
 * Plays a short celebration over its parent and then removes itself. create() builds the layer,
 * which starts the rising amount and the first firework; after that each burst() sets the timer
 * for the next one, so a single chain runs as long as the layer lives. A touch and a five-second
 * action both end it by taking the layer off its parent. The timers hold the layer weakly and do
 * nothing once it is gone.
 */
#include "table/LayerLotteryAnim.h"

#include <string>

#include <engine/Actions.h>
#include <engine/Animation.h>
#include <engine/Director.h>
#include <engine/Label.h>
#include <engine/Sprite.h>
#include <engine/TouchDispatcher.h>

#include "framework_extend/NodeEx.h"
#include "utils/Sound.h"

namespace {

constexpr const char* kFireAtlas = "texture/lottery/fireTwos";
constexpr double kBurstLife = 0.9, kFrameTime = 0.125;

}  // namespace

std::shared_ptr<LayerLotteryAnim> LayerLotteryAnim::create(std::int64_t gold) {
    auto layer = std::make_shared<LayerLotteryAnim>();
    // Runs after make_shared, because build() and burst() call weak_from_this(), which is empty
    // until a shared_ptr owns the layer.
    layer->build(gold);
    return layer;
}

LayerLotteryAnim::LayerLotteryAnim() { setName("LayerLotteryAnim"); }

void LayerLotteryAnim::build(std::int64_t gold) {
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(std::string(kFireAtlas) + ".plist",
                                                                 std::string(kFireAtlas) + ".png");
    const engine::Size s = engine::Director::instance().visibleSize();
    setContentSize(s);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto touch = engine::TouchListener::create();
    touch->swallow = true;
    touch->hitTest = false;
    // The weak handle keeps the listener, which the layer holds, from holding the layer in turn.
    touch->onBegan = [weak](const engine::Touch&) {
        if (auto self = weak.lock()) self->removeFromParent();
        return true;
    };
    addTouchListener(touch);
    runAction(engine::Sequence::create({engine::DelayTime::create(kLifetime), engine::RemoveSelf::create()}));

    // The glyph image starts at '+', so the digits are found by their distance from it in ASCII:
    // '+' is cell 0, '0' cell 5 and '9' cell 14, each 21 by 28.
    auto amount = engine::LabelAtlas::create("+" + std::to_string(gold), "texture/common/num_yellow.png", 21, 28, '+');
    amount->setName("lotteryWinAmount");
    amount->setAnchorPoint({0.5f, 0.5f});
    amount->setPosition(s.width / 2, s.height / 2 - 60);
    // Rises from 60 points below the middle to 60 above it in 1.5 s and fades in another 0.3 s,
    // well within the five seconds of the layer.
    amount->runAction(engine::Sequence::create(
        {engine::MoveTo::create(1.5, {s.width / 2, s.height / 2 + 60}), engine::FadeOut::create(0.3)}));
    addChild(amount, 2);
    burst();
}

void LayerLotteryAnim::burst() {
    ++bursts_;
    utils::playSound("audio/fire.mp3");
    const engine::Size s = engine::Director::instance().visibleSize();
    // Whole numbers are drawn and scaled afterwards: 5 to 8 divided by 5 gives a size of 1.0 to
    // 1.6, and 0 to 3 times 0.1 gives a pause of up to 0.3 s.
    std::uniform_int_distribution<int> scale(5, 8), dx(-200, 200), pause(0, 3);
    const float top = s.height - 100, bottom = s.height / 2 + 100;
    // The distribution needs its lower bound first. At a height of 480 the range is 340 to 380,
    // but below 400 top falls under bottom, as with 260 and 280 at a height of 360, so the two are
    // sorted.
    std::uniform_real_distribution<float> y(std::min(top, bottom), std::max(top, bottom));
    auto fire = engine::Sprite::create("#fire_two_1.png", {80, 80});
    fire->setName("firework");
    fire->setScale(static_cast<float>(scale(random_)) / 5);
    fire->setPosition(s.width / 2 + static_cast<float>(dx(random_)), y(random_));
    std::vector<std::string> frames;
    // Frames 2 to 8 at 0.125 s take 0.875 s, just less than the 0.9 s after which the sprite
    // removes itself.
    for (int i = 2; i <= 8; ++i) frames.push_back("fire_two_" + std::to_string(i) + ".png");
    auto animation = engine::Animation::createWithFrameNames(frames, kFrameTime);
    std::vector<engine::FiniteTimeActionPtr> steps;
    // With no frames found, the first picture simply stands still until the sprite is removed.
    if (!animation->frames().empty()) steps.push_back(engine::Animate::create(animation));
    fire->runAction(engine::Sequence::create({engine::DelayTime::create(kBurstLife), engine::RemoveSelf::create()}));
    if (!steps.empty()) fire->runAction(steps.front());
    addChild(fire, 1);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // The next burst comes 0.9 to 1.2 s later, after this firework has run out. That makes about
    // five or six bursts if nobody touches the screen.
    NodeEx::setTimeout(
        *this,
        [weak] {
            if (auto self = std::static_pointer_cast<LayerLotteryAnim>(weak.lock())) self->burst();
        },
        kBurstLife + 0.1 * pause(random_));
}

void LayerLotteryAnim::showWin(std::int64_t gold) {
    const engine::Size s = engine::Director::instance().visibleSize();
    auto plate = engine::Sprite::create("texture/lottery/lotteryWinning.png", {400, 160});
    plate->setName("lotteryWinPlate");
    plate->setPosition(s.width / 2, s.height / 2);
    auto digits = engine::LabelAtlas::create(std::to_string(gold), "texture/lottery/lotteryCoin.png", 30, 56, '0');
    digits->setAnchorPoint({0.5f, 0.5f});
    digits->setPosition(plate->contentSize().width / 2, plate->contentSize().height / 2 - 20);
    plate->addChild(digits);
    plate->setScale(0);
    plate->runAction(engine::ScaleTo::create(0.3, 1));
    addChild(plate, 3);
}
