/*
 * Shows a popup with two fixed activity pages over a dimmed screen. The tabs on the left choose
 * the page by index, so tabs and pages must be added in the same order. A full-screen touch
 * listener takes the touches, and one that ends outside the panel closes the popup, as the close
 * button does. Everything is laid out in an 800 by 480 holder that shrinks on narrow screens.
 */
#include "hall/LayerActivity.h"

#include <algorithm>

#include <engine/Button.h>
#include <engine/Director.h>
#include <engine/Sprite.h>

#include "const.h"
#include "dialog/DialogFrame.h"
#include "framework_extend/display.h"

namespace {

constexpr engine::Size kPanel{670, 360}, kPage{520, 400};
constexpr engine::Color3B kInk{250, 235, 200};  // light ink on the dark inner box
constexpr const char* kLine = "首次充值均可获得双倍奖励（包括短信充值，第三方充值）";

std::shared_ptr<display::TTFLabel> label(const std::string& s, float size, engine::Vec2 at, engine::Size bounds = {}) {
    display::LabelOptions look;
    look.color = kInk;
    look.dimensions = bounds;
    auto l = display::newTTFLabel(s, size, look);
    l->setAnchorPoint({0.5f, 0.5f});
    l->setPosition(at);
    return l;
}

// Builds one page; a null image is allowed and moves the text up. The date line sits at y 330
// without a picture and at 205 with one, and the rest follows at fixed distances, which puts the
// button at 210 or 85. The x of 240 is the middle of the 480-wide content box, not of the 520-wide
// page.
engine::NodePtr page(const char* dates, const char* image) {
    auto p = engine::Node::create();
    p->setContentSize(kPage);
    float y = 330;
    if (image) {
        auto picture = engine::Sprite::create(image, {460, 110});
        picture->setPosition({240, 275});
        p->addChild(picture);
        y = 205;
    }
    p->addChild(label(dates, 20, {240, y}));
    auto line = engine::Sprite::create("texture/hall/line.png", {480, 2});
    line->setScale(0.9f);
    line->setPosition({240, y - 22});
    p->addChild(line);
    p->addChild(label(kLine, 18, {240, y - 60}, {440, 0}));
    auto take = engine::Button::create(dialog::kBlueButton);
    take->setScale9Enabled(true);
    take->setContentSize({140, 50});
    take->setTitleText("领 取");
    take->setTitleFontSize(22);
    take->setTitleColor(BTN_BLUE_LAB);
    take->setPosition({240, y - 120});
    take->setName("take");
    p->addChild(take);
    return p;
}

}  // namespace

// build needs a finished shared_ptr for weak_from_this, so it cannot run in the constructor.
std::shared_ptr<LayerActivity> LayerActivity::create() {
    auto popup = std::make_shared<LayerActivity>();
    popup->build();
    return popup;
}

LayerActivity::LayerActivity() : engine::LayerColor(engine::Color4B{0, 0, 0, 200}) {}

void LayerActivity::build() {
    const engine::Size screen = engine::Director::instance().visibleSize();
    setContentSize(screen);
    auto holder = engine::Node::create();
    holder->setContentSize({800, 480});
    holder->setAnchorPoint({0.5f, 0.5f});
    holder->setPosition({screen.width / 2, screen.height / 2});
    // Only ever shrinks: a screen 640 wide gives 0.8, while one of 800 or more stays at 1.
    holder->setScale(std::min(1.0f, screen.width / 800));
    addChild(holder);
    auto panel = engine::Scale9Sprite::create(dialog::kPopBackground, {30, 30, 30, 30}, kPanel);
    panel->setPosition({400, 240});
    holder->addChild(panel);
    panel_ = panel;
    auto box = engine::Scale9Sprite::create(dialog::kTextBackground, {}, {480, 330});
    // The box is centred at x 415, y 180 of the panel; the page view below is aligned with this
    // point.
    box->setPosition({kPanel.width - 255, kPanel.height / 2});
    panel->addChild(box);
    auto title = engine::Sprite::create("#activity_title.png", {220, 50});
    title->setPosition({kPanel.width / 2, kPanel.height});
    panel->addChild(title, 2);
    auto close = engine::Button::create("texture/common/pop_close.png");
    close->setContentSize({48, 48});
    close->setPosition({kPanel.width - 10, kPanel.height - 10});
    close->setName("close");
    // The popup owns the widgets and listener that store these callbacks, so a strong pointer in
    // them would form a cycle and the popup would never be freed.
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<LayerActivity>(weak.lock()); };
    close->setClickCallback([self](engine::Widget&) {
        if (auto s = self()) s->closePopup();
    });
    panel->addChild(close, 3);

    pages_ = engine::PageView::create(kPage);
    // With swiping off, pages change through the tabs alone, so the highlighted tab and the
    // visible page stay in step.
    pages_->setSwipeEnabled(false);
    // 330 / 400 gives 0.825. The position below then comes to x 670 - 255 - 240 * 0.825 = 217 and
    // y 180 - 165 = 15, so x 240 of a page falls on the box centre at 415.
    pages_->setScale(330.0f / kPage.height);
    // Over the content box, scaled to its height.
    pages_->setPosition({kPanel.width - 255 - 240 * pages_->scale(), kPanel.height / 2 - 165});
    pages_->addPage(page("活动时间：2015.01.01-2015.02.01", nullptr));
    pages_->addPage(page("活动时间：2014.05.26-2014.05.26", "texture/activity/activity_03.jpg"));
    panel->addChild(pages_, 2);

    tabs_ = engine::CheckBoxGroup::create(engine::CheckBoxGroup::Direction::TopToBottom);
    for (const char* caption : {"首次双倍", "元旦大奖赛"}) {
        auto tab = engine::CheckBox::create("#left_btn.png", "#left_btn_on.png");
        tab->setContentSize({150, 56});
        tab->setTitleText(caption);
        tabs_->addCheckBox(tab);
    }
    // In the column left of the content box, from under the panel's top edge.
    tabs_->setPosition({15, kPanel.height - 40 - tabs_->contentSize().height});
    panel->addChild(tabs_, 2);
    // Selected before the callback is attached, so this first choice does not call the handler;
    // tab 0 belongs to the page added first.
    tabs_->setSelectedIndex(0);
    tabs_->setSelectionCallback([self](engine::CheckBoxGroup&, int selected, int) {
        if (auto s = self()) s->pages_->setCurrentPageIndex(static_cast<std::size_t>(selected));
    });

    swallow_ = engine::TouchListener::create();
    swallow_->swallow = true;
    swallow_->hitTest = false;
    // Accepting the touch at its start is what brings the matching onEnded, where the place of
    // release decides about closing.
    swallow_->onBegan = [](const engine::Touch&) { return true; };
    swallow_->onEnded = [self](const engine::Touch& touch) {
        auto s = self();
        if (!s) return;
        // Converting to panel space takes the holder's position and scale into account, so the
        // unscaled 670 by 360 can be compared directly. A release exactly on the edge counts as
        // inside.
        const engine::Vec2 local = s->panel_->convertToNodeSpace(touch.location);
        if (local.x < 0 || local.y < 0 || local.x > kPanel.width || local.y > kPanel.height) s->closePopup();
    };
    addTouchListener(swallow_);
}

void LayerActivity::closePopup() {
    // Removal from the parent may drop the last owner, so this reference keeps the popup alive
    // until the method returns. A second call finds no parent and does nothing.
    auto keep = shared_from_this();
    if (parent()) removeFromParent();
}
