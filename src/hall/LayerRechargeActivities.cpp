/*
 * Covers the screen with a shade and one promotion picture that carries a close, a pay and a group
 * button. Both the close button and the pay button end in remove(), which takes the layer away
 * once; only the close button, and only outside a table, tries the notice board first. Whether the
 * notice board was already dealt with is kept in game.bNotice, shared with the rest of the client,
 * so addNotice() needs no layer of its own.
 */
#include "hall/LayerRechargeActivities.h"

#include <engine/Director.h>
#include <engine/Sprite.h>

#include "Constants.h"
#include "config_extend.h"
#include "const.h"
#include "framework_extend/NodeEx.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hall/LayerNotice.h"
#include "startupdate/Installer.h"
#include "utils/PlayerValues.h"

namespace {
constexpr int kNoticeDepth = 999;
constexpr engine::Color4B kShade{0, 0, 0, 120};
constexpr engine::Size kPicture{600, 380};
}  // namespace

std::shared_ptr<LayerRechargeActivities> LayerRechargeActivities::create(std::string paySource, bool atTable) {
    // build() cannot run inside the constructor: it calls weak_from_this(), which yields nothing
    // until make_shared has finished.
    auto layer = std::make_shared<LayerRechargeActivities>(std::move(paySource), atTable);
    layer->build();
    return layer;
}

LayerRechargeActivities::LayerRechargeActivities(std::string paySource, bool atTable)
    : engine::LayerColor(kShade), source_(std::move(paySource)), atTable_(atTable) {}

void LayerRechargeActivities::build() {
    const engine::Size screen = engine::Director::instance().visibleSize();
    setContentSize(screen);
    swallow_ = engine::TouchListener::create();
    swallow_->swallow = true;
    addTouchListener(swallow_);

    // All parts hang on one node at the screen's centre, so their positions are offsets from it.
    // With the picture at 600 x 380 the close button lands at (290, 180), the pay button at (190,
    // -140) and the group button at (-190, -130).
    auto node = engine::Node::create();
    node->setPosition({screen.width / 2, screen.height / 2});
    addChild(node);
    auto picture = engine::Sprite::create("texture/recharge/bg.png", kPicture);
    node->addChild(picture);
    const engine::Size size = picture->contentSize();
    auto words = engine::Sprite::create("texture/recharge/wenzi.png");
    words->setPosition({140, 0});
    node->addChild(words, 1);
    display::LabelOptions options;
    auto period = display::newTTFLabel(kPeriod, 18, options);
    period->setAnchorPoint({0, 0});
    period->setPosition({-size.width / 2 + 20, -size.height / 2 + 12});
    node->addChild(period, 2);

    if (!atTable_) game.tableLevel.reset();

    // The layer owns these buttons, so a callback holding it strongly would form a cycle and the
    // layer would never be freed.
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<LayerRechargeActivities>(weak.lock()); };
    auto make = [&](const char* image, engine::Vec2 at, std::function<void()> tap) {
        auto b = engine::Button::create(image);
        b->setPosition(at);
        b->setClickCallback([tap = std::move(tap)](engine::Widget&) { tap(); });
        node->addChild(b, 3);
        return b;
    };
    close_ = make("texture/login/lr_close.png", {size.width / 2 - 10, size.height / 2 - 10}, [self] {
        if (auto s = self()) s->closeScreen();
    });
    // Paying leaves through remove() and not closeScreen(), so no notice board follows. The
    // closed_ test keeps a second tap from starting another payment.
    pay_ = make("texture/recharge/payBtn.png", {size.width / 2 - 110, -size.height / 2 + 50}, [self] {
        auto s = self();
        if (!s || s->closed_) return;
        utils::vipPay(game.tipLayer, Constants::PAYSOURCE::ACTIVITY_GOOD);
        s->remove();
    });
    group_ = make("texture/recharge/addqqun_btn.png", {-size.width / 2 + 110, -size.height / 2 + 60},
                  [] { utils::openUrlHook()(ADD_QQ_QUN()); });
    NodeEx::popAction(node);
}

// Detaching may drop the last owner of this layer; keep holds it alive until the function returns.
void LayerRechargeActivities::remove() {
    if (closed_) return;
    closed_ = true;
    auto keep = shared_from_this();
    removeFromParent();
}

// Tests closed_ itself, since addNotice() runs before remove() gets to its own test.
void LayerRechargeActivities::closeScreen() {
    if (closed_) return;
    if (!atTable_) addNotice();
    remove();
}

// The flag is set even when a condition failed, so a call that showed nothing also uses up the
// chance. An absent login count compares unequal to 1 and shows nothing.
void LayerRechargeActivities::addNotice() {
    if (channelSwitchOn("NOTICE_FLAG") && !game.bNotice && utils::wholeField(game.player, "todayLoginTimes") == 1 &&
        game.tipLayer)
        game.tipLayer->addChild(LayerNotice::create(), kNoticeDepth);
    game.bNotice = true;
}
