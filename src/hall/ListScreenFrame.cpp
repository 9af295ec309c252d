/*
 * Puts the common parts of a list screen onto a node the caller owns. addListScreenFrame sizes
 * that node, adds a touch listener, the background, the panel from makeListFrame and the close
 * button, and hands back the listener and the button so the caller can keep hold of them. The
 * panel sits at depth 1 and the button at 12, which leaves the depths between for the screen's own
 * content.
 */
#include "hall/ListScreenFrame.h"

#include <algorithm>

#include <engine/Director.h>
#include <engine/Sprite.h>

#include "config.h"

namespace hall {

std::shared_ptr<engine::Scale9Sprite> makeListFrame(engine::Size screen, float tabColumn, float titleBar) {
    constexpr float kRuleLeft = 150, kRuleTop = 80;  // where the picture draws its rules
    // With a 120-point tab column and an 80-point title bar on an 800 x 480 screen, wider is 30
    // and taller 0, so the panel becomes 830 x 480. A column or bar at least as large as the
    // picture's own adds nothing.
    const float wider = std::max(0.0f, kRuleLeft - tabColumn), taller = std::max(0.0f, kRuleTop - titleBar);
    const engine::Size size{screen.width + wider, screen.height + taller};
    auto frame = engine::Scale9Sprite::create("texture/common/list_bg.png",
                                              {std::max(tabColumn, kRuleLeft), std::max(titleBar, kRuleTop), 0, 0}, size);
    // Anchored at its bottom right corner, the panel puts all its extra size past the left and top
    // edges.
    frame->setAnchorPoint({1, 0});
    frame->setPosition({screen.width, 0});
    return frame;
}

ListScreenFrame addListScreenFrame(engine::Node& layer, float tabColumn, float titleBar, bool fadeWhileHeld,
                                   std::function<void()> onClose) {
    const engine::Size screen = engine::Director::instance().visibleSize();
    layer.setContentSize(screen);
    ListScreenFrame out;
    out.swallow = engine::TouchListener::create();
    out.swallow->swallow = true;
    layer.addTouchListener(out.swallow);

    auto bg = engine::Sprite::create("texture/common/bg.jpg", {800, 480});
    bg->setPosition({screen.width / 2, screen.height / 2});
    bg->setScaleX(static_cast<float>(CONFIG_SCREEN_WIDTH) / static_cast<float>(CONFIG_SCREEN_WIDTH_R));
    layer.addChild(bg);
    layer.addChild(makeListFrame(screen, tabColumn, titleBar), 1);

    out.close = engine::Button::create("texture/common/list_close.png");
    out.close->setPosition({40, screen.height - 40});
    out.close->setName("close");
    if (fadeWhileHeld)
        out.close->setTouchCallback([](engine::Widget& w, engine::Widget::TouchEventType type) {
            const bool held =
                type == engine::Widget::TouchEventType::Began || type == engine::Widget::TouchEventType::Moved;
            // Every type other than Began and Moved brings back full opacity.
            w.setOpacity(held ? 180 : 255);
        });
    out.close->setClickCallback([onClose = std::move(onClose)](engine::Widget&) {
        if (onClose) onClose();
    });
    layer.addChild(out.close, 12);
    return out;
}

void dimWhilePressed(engine::Widget& button) {
    button.setTouchCallback([](engine::Widget& w, engine::Widget::TouchEventType type) {
        const bool held = type == engine::Widget::TouchEventType::Began || type == engine::Widget::TouchEventType::Moved;
        w.setOpacity(held ? 180 : 255);
    });
}

}  // namespace hall
