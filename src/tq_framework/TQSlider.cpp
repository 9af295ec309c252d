/*
 * Builds a slider from a progress bar, a knob and an optional background, and keeps bar and knob
 * at the same percentage. Touches on either one go through percentAt() to setPercentage(), which
 * is also the entry for code; it moves both parts and dispatches the change to the listeners added
 * by onPercentChanged(). The bar's progress holds the current value, and knobPositionFor() and
 * percentAt() are inverse mappings over the same usable length, so a change to one needs the
 * matching change in the other.
 */
#include "tq_framework/TQSlider.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "engine/Actions.h"
#include "engine/TouchDispatcher.h"
#include "tq_framework/uihelper.h"

using json = nlohmann::json;

namespace tq {

namespace {

// Missing and non-string values both read as empty, so a number given for "bar" counts as not set.
std::string optionText(const json& options, const char* key) {
    return options.contains(key) && options[key].is_string() ? options[key].get<std::string>() : "";
}

TQSlider::Direction directionOf(const json& options) {
    static const std::map<std::string, TQSlider::Direction> names = {
        {uihelper::DIRECTION::LEFT_TO_RIGHT, TQSlider::Direction::LeftToRight},
        {uihelper::DIRECTION::RIGHT_TO_LEFT, TQSlider::Direction::RightToLeft},
        {uihelper::DIRECTION::BOTTOM_TO_TOP, TQSlider::Direction::BottomToTop},
        {uihelper::DIRECTION::TOP_TO_BOTTOM, TQSlider::Direction::TopToBottom}};
    auto it = names.find(optionText(options, "direction"));
    // A missing or unknown direction falls back to left to right.
    return it == names.end() ? TQSlider::Direction::LeftToRight : it->second;
}

float clampPercent(float percent) { return std::clamp(percent, 0.0f, 100.0f); }

}  // namespace

std::shared_ptr<TQSlider> TQSlider::create(const json& options) { return std::make_shared<TQSlider>(options); }

TQSlider::TQSlider(const json& options) {
    if (!options.is_object() || optionText(options, "bar").empty() || optionText(options, "button").empty())
        throw std::logic_error("bar and button must be set.");
    direction_ = directionOf(options);
    if (options.contains("buttonMargin") && options["buttonMargin"].is_number())
        buttonMargin_ = options["buttonMargin"].get<float>();
    const float percent =
        clampPercent(options.contains("percent") && options["percent"].is_number() ? options["percent"].get<float>() : 0);

    if (!optionText(options, "bg").empty()) {
        background_ = engine::Sprite::create(optionText(options, "bg"));
        background_->setAnchorPoint({0.5f, 0.5f});
        addChild(background_);
    }
    json bar = {{"bar", optionText(options, "bar")}, {"progressType", "bar"}, {"percent", percent}};
    // Passed on as given, so that the bar fills along the same direction the knob moves.
    if (options.contains("direction")) bar["direction"] = options["direction"];
    if (options.contains("reverse")) bar["reverse"] = options["reverse"];
    progress_ = std::static_pointer_cast<engine::ProgressTimer>(uihelper::createProgressTimer(bar));
    progress_->setAnchorPoint({0.5f, 0.5f});
    addChild(progress_);
    spriteBar_ = engine::Sprite::create(optionText(options, "button"));
    spriteBar_->setAnchorPoint({0.5f, 0.5f});
    // Needs direction_, buttonMargin_ and progress_, so it has to come after all three are set.
    spriteBar_->setPosition(knobPositionFor(percent));
    addChild(spriteBar_);
    // A drag may begin on the bar or on the knob; both measure against the bar, so the same point
    // gives the same percentage.
    listenTo(*progress_);
    listenTo(*spriteBar_);
}

void TQSlider::listenTo(engine::Node& node) {
    auto listener = engine::TouchListener::create();
    listener->swallow = true;
    // Returning true claims the touch, so the later phases arrive here as well.
    listener->onBegan = [this](const engine::Touch& t) {
        setPercentage(static_cast<float>(percentAt(t.location)), "began");
        return true;
    };
    listener->onMoved = [this](const engine::Touch& t) { setPercentage(static_cast<float>(percentAt(t.location)), "moved"); };
    listener->onEnded = [this](const engine::Touch& t) { setPercentage(static_cast<float>(percentAt(t.location)), "ended"); };
    listener->onCancelled = [this](const engine::Touch& t) {
        setPercentage(static_cast<float>(percentAt(t.location)), "cancelled");
    };
    node.setTouchEnabled(true);
    node.addTouchListener(listener);
}

// The margin is cut from both ends: a bar 200 long with a margin of 10 leaves 180. Large margins
// can make this zero or negative.
float TQSlider::usableLength() const {
    const engine::Size size = progress_->contentSize();
    return (horizontal() ? size.width : size.height) - 2 * buttonMargin_;
}

// Positions are relative to the bar's centre. With a usable length of 180, 25 percent gives 0.25 *
// 180 - 90 = -45, so x is -45 from left to right and 45 from right to left.
engine::Vec2 TQSlider::knobPositionFor(float percent) const {
    const float length = usableLength();
    const float along = clampPercent(percent) / 100 * length - length / 2;
    switch (direction_) {
        case Direction::LeftToRight: return {along, 0};
        case Direction::RightToLeft: return {-along, 0};
        case Direction::BottomToTop: return {0, along};
        case Direction::TopToBottom: return {0, -along};
    }
    return {0, 0};
}

int TQSlider::percentAt(engine::Vec2 worldPoint) const {
    const float length = usableLength();
    // Guards the divisions below when the margins use up the whole bar.
    if (length <= 0) return 0;
    const engine::Size size = progress_->contentSize();
    const engine::Vec2 local = progress_->convertToNodeSpace(worldPoint);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. That can happen across the bar: a height of 16 with a margin of 10 gives 10 for
    // both bounds. On a 200 wide bar a touch at 55 becomes 45, and 45 / 180 is 25 percent, or 75
    // from right to left.
    const float x = std::clamp(local.x, buttonMargin_, std::max(buttonMargin_, size.width - buttonMargin_)) - buttonMargin_;
    const float y = std::clamp(local.y, buttonMargin_, std::max(buttonMargin_, size.height - buttonMargin_)) - buttonMargin_;
    float fraction = 0;
    switch (direction_) {
        case Direction::LeftToRight: fraction = x / length; break;
        case Direction::RightToLeft: fraction = 1 - x / length; break;
        case Direction::BottomToTop: fraction = y / length; break;
        case Direction::TopToBottom: fraction = 1 - y / length; break;
    }
    // Rounds to the nearest whole percent, halves upwards: 33.5 becomes 34.
    return static_cast<int>(std::floor(fraction * 100 + 0.5f));
}

bool TQSlider::setPercentage(float percent, std::optional<std::string> eventName) {
    percent = clampPercent(percent);
    // A glide still running would go on pulling the knob or bar away from the new value.
    if (knobMove_) spriteBar_->stopAction(knobMove_);
    if (barMove_) progress_->stopAction(barMove_);
    knobMove_.reset();
    barMove_.reset();
    // Compares with where the bar stands now, which may be partway through the glide just stopped.
    // A named source is reported even without a change, so listeners still hear of "ended".
    if (progress_->percentage() == percent && !eventName) return false;
    // A drag follows the finger directly; gliding on every move would lag behind it.
    if (eventName && *eventName == "moved") {
        progress_->setPercentage(percent);
        spriteBar_->setPosition(knobPositionFor(percent));
    } else {
        knobMove_ = spriteBar_->runAction(engine::MoveTo::create(kGlideSeconds, knobPositionFor(percent)));
        barMove_ = progress_->runAction(engine::ProgressTo::create(kGlideSeconds, percent));
    }
    json payload = {{"percent", percent}};
    if (eventName) payload["source"] = *eventName;
    // Sent at once with the target value. During a glide getPercentage() can still give a value on
    // the way, so listeners should use the payload.
    events_.dispatch(PERCENT_CHANGED_EVENT, payload);
    return true;
}

float TQSlider::getPercentage() const { return progress_->percentage(); }

// The knob's position is in the slider's own space, hence the slider does the conversion.
engine::Vec2 TQSlider::getBarPosition() const { return convertToWorldSpace(spriteBar_->position()); }

engine::ListenerHandle TQSlider::onPercentChanged(std::function<void(const PercentChange&)> callback) {
    return events_.addListener(PERCENT_CHANGED_EVENT, [callback = std::move(callback)](const json& payload) {
        PercentChange change;
        change.percent = payload.value("percent", 0.0f);
        // Changes made by code without an event name carry no source, and the field is then left
        // as constructed.
        if (payload.contains("source")) change.source = payload["source"].get<std::string>();
        callback(change);
    });
}

}  // namespace tq
