/*
 * Turns a list of prize ids into a modal result panel. create() constructs the layer and then
 * fills it through build(), which reads each prize record once, so later changes to the
 * configuration do not show in an open panel. The caller puts the returned layer on screen. The
 * button and direct callers both end in closeScreen(), where closed_ lets just the first call
 * through.
 */
#include "entertainment/LayerRunner.h"

#include <cstdio>

#include <engine/Director.h>
#include <engine/Json.h>
#include <engine/Sprite.h>

#include "LanguageConfig.h"
#include "const.h"
#include "dialog/DialogFrame.h"
#include "entertainment/FlashLight.h"
#include "framework_extend/NodeEx.h"
#include "framework_extend/display.h"
#include "game.h"
#include "utils/Sound.h"

using nlohmann::json;

namespace {

// Indexed by prize type minus 1, so the order of the texts is tied to the type numbers.
constexpr const char* kBoxTexts[] = {"金币%s", "话费%s元", "跑车%s辆", "飞机%s架", "奖券%s张"};
constexpr float kColumnGap = 115;
constexpr float kRowGap = 105;

// Returns a copy, and an empty object when the id is unknown or its entry is no object. The
// contains() test must come first, because operator[] on a const json needs an existing key.
json prizeRecord(int id) {
    const json& prizes = game.drawConfig;
    const std::string key = std::to_string(id);
    if (prizes.is_object() && prizes.contains(key) && prizes[key].is_object()) return prizes[key];
    return json::object();
}

}  // namespace

// Fourteen significant digits without trailing zeros: 123,456 gives "12.3456万". Negative amounts
// are below the limit and stay plain digits.
std::string LayerRunner::numberFormat(std::int64_t value) {
    if (value < 100000) return std::to_string(value);
    char text[40];
    std::snprintf(text, sizeof text, "%.14g", static_cast<double>(value) / 10000.0);
    return std::string(text) + "万";
}

// Type 1 with value 150,000 picks the first text and gives "金币15万"; a missing value counts as 0.
// Type 0 must leave before the lookup, as it would index -1.
std::string LayerRunner::prizeText(const json& prize) {
    const int type = lucky_prize::typeOf(prize);
    if (type == 0) return "";
    const std::string values[] = {numberFormat(engine::wholeField<std::int64_t>(prize, "value").value_or(0))};
    return Language::formatText(kBoxTexts[type - 1], values);
}

std::shared_ptr<LayerRunner> LayerRunner::create(std::vector<int> prizeIds, std::function<void()> onClose) {
    // build() calls shared_from_this(), which works only once a shared_ptr owns the layer, so it
    // cannot run in the constructor.
    auto layer = std::make_shared<LayerRunner>(std::move(prizeIds), std::move(onClose));
    layer->build();
    return layer;
}

LayerRunner::LayerRunner(std::vector<int> prizeIds, std::function<void()> onClose)
    : engine::LayerColor({0, 0, 0, kDim}), ids_(std::move(prizeIds)), onClose_(std::move(onClose)) {
    setName("runner");
}

void LayerRunner::build() {
    const engine::Size screen = engine::Director::instance().visibleSize();
    setContentSize(screen);
    auto swallow = engine::TouchListener::create();
    swallow->swallow = true;
    swallow->hitTest = false;
    swallow->onBegan = [](const engine::Touch&) { return true; };
    addTouchListener(swallow);

    auto panel = engine::Scale9Sprite::create(dialog::kPopBackground, {}, kPanel);
    panel->setContentSize(kPanel);
    panel->setPosition({screen.width / 2, screen.height / 2});
    panel->setName("panel");
    panel_ = panel;
    addChild(panel, 1);

    display::LabelOptions titleLook;
    titleLook.color = dialog::kBoxInk;
    auto title = display::newTTFLabel("中奖结果", 28, titleLook);
    title->setName("title");
    title->setAnchorPoint({0.5f, 0.5f});
    title->setPosition({kPanel.width / 2, kPanel.height - 30});
    panel->addChild(title, 1);

    const float firstX = kPanel.width / 2 - 2 * kColumnGap;
    const float firstY = kPanel.height - 105;
    // Ids past the tenth get no box but stay in prizeIds(). Columns start at x 70 and rows at y
    // 215, so the sixth box (i = 5) opens the second row at (70, 110).
    for (std::size_t i = 0; i < ids_.size() && i < 10; ++i) {
        const json prize = prizeRecord(ids_[i]);
        auto box = engine::Scale9Sprite::create(dialog::kTextBackground, {}, kBoxSize);
        box->setContentSize(kBoxSize);
        box->setName("box" + std::to_string(i + 1));
        box->setPosition({firstX + kColumnGap * static_cast<float>(i % 5), firstY - kRowGap * static_cast<float>(i / 5)});
        panel->addChild(box, 1);
        auto icon = engine::Sprite::create(lucky_prize::iconOf(lucky_prize::typeOf(prize)));
        icon->setName("icon");
        icon->setPosition({kBoxSize.width / 2, kBoxSize.height / 2 + 10});
        box->addChild(icon);
        auto text = display::newTTFLabel(prizeText(prize), 16);
        text->setName("text");
        text->setAnchorPoint({0.5f, 0.5f});
        text->setPosition({kBoxSize.width / 2, 14});
        box->addChild(text, 1);
    }

    ok_ = engine::Button::create(dialog::kBlueButton);
    ok_->setName("ok");
    ok_->setScale9Enabled(true);
    ok_->setContentSize(dialog::kButtonSize);
    ok_->setTitleText(dialog::kDefaultButtonLabel);
    ok_->setTitleFontSize(dialog::kButtonLabelSize);
    ok_->setTitleColor(BTN_BLUE_LAB);
    ok_->setPosition({kPanel.width / 2, 40});
    // The layer holds the button in ok_, so a strong capture in the button's callback would be a
    // cycle that keeps both alive.
    std::weak_ptr<LayerRunner> weak = std::static_pointer_cast<LayerRunner>(shared_from_this());
    ok_->setClickCallback([weak](engine::Widget&) {
        if (auto self = weak.lock()) self->closeScreen();
    });
    panel->addChild(ok_, 2);

    NodeEx::popAction(panel_);
    utils::playSound(lucky_prize::kSound);
}

void LayerRunner::closeScreen() {
    if (closed_) return;
    // Set before the callback runs, so a callback that calls closeScreen() again returns at once.
    closed_ = true;
    // Keeps the layer alive to the end of this method, even if the callback or removeFromParent()
    // drops the last other reference.
    auto keep = shared_from_this();
    // Moving the callback out also releases whatever it captured when this method ends. It runs
    // while the panel is still attached.
    auto callback = std::move(onClose_);
    onClose_ = nullptr;
    if (callback) callback();
    removeFromParent();
}
