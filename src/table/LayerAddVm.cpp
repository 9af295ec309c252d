/*
 * Shows a dimmed full-screen picker with steps 2 to 5 and reports the chosen index, or -1 for a
 * cancel, through one callback. Steps up to the current index are plain faded sprites; higher ones
 * are buttons. Buttons and the touch catcher all end in choose(), which lets only the first call
 * through. The layer does not remove itself, so closing it is left to the callback.
 */
#include "table/LayerAddVm.h"

#include <engine/Button.h>
#include <engine/Director.h>
#include <engine/Sprite.h>
#include <engine/TouchDispatcher.h>

#include "framework_extend/display.h"
#include "table/TableUtils.h"
#include "utils/PlayerValues.h"

namespace {
constexpr engine::Size kBackgroundSize{350, 85};
constexpr float kBackgroundY = 170;
constexpr std::uint8_t kPressedOpacity = 180;
}  // namespace

LayerAddVm::LayerAddVm() : engine::LayerColor({0, 0, 0, 150}) { setName("LayerAddVm"); }

std::shared_ptr<LayerAddVm> LayerAddVm::create(std::optional<std::int64_t>, int curVmIndex,
                                               const nlohmann::json& vmSteps, Callback callback) {
    auto layer = std::make_shared<LayerAddVm>();
    layer->callback_ = std::move(callback);
    // Building waits until the shared_ptr exists: weak_from_this() would be empty in a
    // constructor, and no touch would reach choose().
    layer->build(curVmIndex, vmSteps);
    return layer;
}

void LayerAddVm::build(int curVmIndex, const nlohmann::json& vmSteps) {
    const engine::Size s = engine::Director::instance().visibleSize();
    setContentSize(s);
    auto bg = engine::Scale9Sprite::create("#table_add_vm_bg.png");
    bg->setContentSize(kBackgroundSize);
    bg->setPosition(s.width / 2, kBackgroundY);
    addChild(bg);
    background_ = bg;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    for (int i = 2; i <= 5; ++i) {
        // Step i is read from entry i - 1, so entry 0 is never offered. With [10, 20, 50], step 3
        // shows 50 while steps 4 and 5 show 0. The value is wrapped in a small record because
        // wholeField looks up a key.
        const std::int64_t amount =
            vmSteps.is_array() && vmSteps.size() >= static_cast<std::size_t>(i) ? utils::wholeField(nlohmann::json{{"v", vmSteps[i - 1]}}, "v").value_or(0) : 0;
        const std::string chip = "#chip_fill_" + std::to_string(i) + ".png";
        engine::NodePtr node;
        // With curVmIndex 3, steps 2 and 3 are faded and 4 and 5 can be tapped; from 5 on, none
        // can.
        if (i <= curVmIndex) {
            auto sprite = engine::Sprite::create(chip, {70, 70});
            sprite->setOpacity(kDimmedOpacity);
            node = sprite;
        } else {
            auto b = engine::Button::create(chip, chip, chip);
            b->setTouchCallback([](engine::Widget& sender, engine::Widget::TouchEventType type) {
                using T = engine::Widget::TouchEventType;
                if (type == T::Began) sender.setOpacity(kPressedOpacity);
                if (type == T::Ended || type == T::Canceled) sender.setOpacity(255);
            });
            b->setClickCallback([weak, i](engine::Widget&) {
                if (auto self = std::dynamic_pointer_cast<LayerAddVm>(weak.lock())) self->choose(i);
            });
            node = b;
        }
        node->setName("step" + std::to_string(i));
        // Gives x = 55, 135, 215 and 295, which is centred on the 350 wide background.
        node->setPosition(80.0f * i - 105, kBackgroundSize.height / 2);
        auto text = display::newTTFLabel(TableUtils::transform(amount), 22);
        const engine::Size cs = node->contentSize();
        text->setPosition(cs.width / 2, cs.height / 2);
        // The white amount on a dark band across the chip: the chips' light faces alone leave it unreadable.
        const engine::Size band{text->width() + 10, text->height() + 2};
        auto backing = engine::LayerColor::create({0, 0, 0, 170}, band);
        // The band is placed by its corner, hence the half sizes taken off; the text is placed by
        // its centre.
        backing->setPosition(cs.width / 2 - band.width / 2, cs.height / 2 - band.height / 2);
        node->addChild(backing, 0);
        node->addChild(text, 1);
        bg->addChild(node);
    }
    // Any touch the step buttons do not take cancels.
    auto catcher = engine::TouchListener::create();
    catcher->swallow = true;
    catcher->hitTest = false;
    catcher->onEnded = [weak](const engine::Touch&) {
        if (auto self = std::dynamic_pointer_cast<LayerAddVm>(weak.lock())) self->choose(-1);
    };
    addTouchListener(catcher);
}

// Null before build() and for an index outside 2 to 5, as no child has that name.
engine::NodePtr LayerAddVm::step(int index) const {
    return background_ ? background_->getChildByName("step" + std::to_string(index)) : nullptr;
}

void LayerAddVm::choose(int index) {
    // The first choice wins, so a tap that reaches both a button and the catcher, or a quick
    // second tap, reports once.
    if (done_) return;
    done_ = true;
    auto self = shared_from_this();  // the callback may close this picker
    if (callback_) callback_(index);
}
