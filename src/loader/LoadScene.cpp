/*
 * Draws the update's progress and turns its end into the start of the game. The constructor builds
 * the nodes; onEnter() hooks the scene up to the alert state and starts loader::update(), whose
 * events come back through onLoaderEvent(). Both hooks hold weak pointers, so neither keeps the
 * scene alive nor reaches it once it is gone. An alert button reports to loader_device, which
 * closes the alert by calling showAlert() with nullptr. The flags listening_ and ended_ decide
 * whether an event still counts.
 */
#include "loader/LoadScene.h"

#include <engine/Button.h>
#include <engine/Director.h>
#include <engine/TouchDispatcher.h>

#include "const.h"
#include "loader/LoadDevice.h"
#include "loader/LoaderFile.h"
#include "loader/loader.h"

namespace {

constexpr float kFontSize = 22;
constexpr const char* kFont = "Arial";

// Turns an event value into display text: ["a", 2] becomes "a, 2", and a value that is neither
// text nor array is shown as JSON. Texts are taken out directly because dump() would put quotes
// round them.
std::string joined(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (!value.is_array()) return value.dump();
    std::string out;
    for (const auto& item : value) {
        if (!out.empty()) out += ", ";
        out += item.is_string() ? item.get<std::string>() : item.dump();
    }
    return out;
}

std::shared_ptr<engine::Label> centredLabel(const std::string& text, engine::Color3B color, engine::Vec2 at) {
    auto label = engine::Label::create(text, kFont, kFontSize);
    label->setAnchorPoint({0.5f, 0.5f});
    label->setColor(color);
    label->setPosition(at);
    return label;
}

// An image the current downloaded version replaces is drawn from its folder.
std::string resolved(const std::string& name) {
    auto updated = loader::getCurrPathByIndex(name);
    // The existence check falls back to the plain name when the version's folder does not really
    // hold the file.
    return updated && loader_file::exists(*updated) ? *updated : name;
}

}  // namespace

std::shared_ptr<LoadScene> LoadScene::create(const LoadAppParams& params, std::function<void()> enterGame) {
    // The scene has to be owned by a shared_ptr, because onEnter() calls shared_from_this().
    return std::make_shared<LoadScene>(params, std::move(enterGame));
}

LoadScene::LoadScene(const LoadAppParams& params, std::function<void()> enterGame)
    : enterGame_(std::move(enterGame)) {
    setName(kName);
    engine::Director& director = engine::Director::instance();
    const engine::Size size = director.visibleSize();
    const engine::Vec2 origin = director.visibleOrigin();
    const engine::Vec2 centre{origin.x + size.width / 2, origin.y + size.height / 2};

    // An unset name means the default image, while a name set to empty means no background at all.
    // The bar names below follow the same rule.
    const std::string bg = params.bg_sprite_name.value_or(kBackground);
    if (!bg.empty()) {
        background_ = engine::Sprite::create(resolved(bg));
        const bool fixedWidth = CONFIG_SCREEN_AUTOSCALE == "FIXED_WIDTH";
        // Scales along the axis that the screen setting keeps fixed: a visible width of 1280 with
        // a design width of 640 gives 2. The same factor serves both directions, so the image
        // keeps its proportions.
        const float scale = fixedWidth ? size.width / static_cast<float>(params.design_width)
                                       : size.height / static_cast<float>(params.design_height);
        background_->setAnchorPoint({0.5f, 0.5f});
        background_->setScale(scale);
        background_->setPosition(centre);
        addChild(background_, 0);
    }
    const std::string barBg = params.progress_bg_name.value_or(kBarBackground);
    const std::string barFg = params.progress_fg_name.value_or(kBar);
    // The bar needs both images; if either name is empty, neither part is made and bar_ stays
    // null.
    if (!barBg.empty() && !barFg.empty()) {
        const engine::Vec2 at{centre.x, centre.y - 130};
        barBackground_ = engine::Sprite::create(resolved(barBg));
        barBackground_->setAnchorPoint({0.5f, 0.5f});
        barBackground_->setPosition(at);
        addChild(barBackground_, 9);
        bar_ = engine::LoadingBar::create(resolved(barFg), 0, engine::LoadingBar::Direction::LeftToRight);
        bar_->setAnchorPoint({0.5f, 0.5f});
        bar_->setPosition(at);
        addChild(bar_, 10);
    }
    percent_ = centredLabel(percentText(0), {230, 230, 230}, {centre.x, origin.y + 60});
    addChild(percent_, 10);
    message_ = centredLabel("", {50, 50, 50}, {centre.x, origin.y + 30});
    addChild(message_, 10);
}

std::string LoadScene::percentText(int value) { return "载入中... " + std::to_string(value) + "％"; }

void LoadScene::setPercent(int value) {
    // The bar is optional, but the percent label is made in every scene, so only the bar is
    // tested.
    if (bar_) bar_->setPercent(static_cast<float>(value));
    percent_->setString(percentText(value));
}

void LoadScene::onEnter() {
    engine::Scene::onEnter();
    std::weak_ptr<LoadScene> self = std::static_pointer_cast<LoadScene>(shared_from_this());
    // Installed before the update starts, so an alert it raises at once can be drawn. Being ahead
    // of the started_ test, it is also put back when the scene is entered again, since onExit()
    // removes it.
    loader_device::setAlertPresenter([self](const loader_device::Alert* alert) {
        if (auto scene = self.lock()) scene->showAlert(alert);
    });
    if (started_) return;
    started_ = true;
    // Set before update() is called, so that an event sent from within that call is not dropped.
    listening_ = true;
    loader::update([self](const std::string& event, const nlohmann::json& value) {
        if (auto scene = self.lock()) scene->onLoaderEvent(event, value);
    });
}

void LoadScene::onExit() {
    // Cleared first, so that events arriving while the update is being shut down are ignored.
    listening_ = false;
    loader_device::setAlertPresenter(nullptr);
    loader::clean();
    engine::Scene::onExit();
}

void LoadScene::onLoaderEvent(const std::string& event, const nlohmann::json& value) {
    if (!listening_ || ended_) return;
    // With logging on, each accepted event is shown raw, for example "progress@42". A failure then
    // overwrites this with its plain message below.
    if (loader_file::logLevel() > 0) message_->setString(event + "@" + joined(value));
    if (event == "progress") {
        // checkint() rounds, so a progress of 41.6 shows as 42, and an unreadable value shows as
        // 0.
        setPercent(static_cast<int>(loader_file::checkint(value)));
        return;
    }
    if (event == "fail") message_->setString(joined(value));
    if (event != "fail" && event != "success") return;
    // Set before enterGame_() so that a second end event, or one sent while the game is starting,
    // cannot enter it twice.
    ended_ = true;
    setPercent(100);
    // This may replace the running scene. The handler made in onEnter() holds a locked pointer
    // during the call, so the object outlives it.
    if (enterGame_) enterGame_();
}

void LoadScene::showAlert(const loader_device::Alert* alert) {
    // The old dialog goes first in every case, which covers both replacing an alert and taking it
    // down with nullptr.
    if (alert_) {
        alert_->removeFromParent();
        alert_.reset();
    }
    if (!alert) return;
    const engine::Size size = engine::Director::instance().visibleSize();
    const engine::Vec2 origin = engine::Director::instance().visibleOrigin();
    const engine::Vec2 centre{origin.x + size.width / 2, origin.y + size.height / 2};

    auto layer = engine::LayerColor::create({0, 0, 0, 150});
    layer->setName(kAlertName);
    auto blocker = engine::TouchListener::create();  // the alert is modal
    blocker->swallow = true;
    blocker->hitTest = false;
    layer->addTouchListener(blocker);

    auto panel = engine::LayerColor::create({245, 240, 225, 255}, {420, 220});
    // The panel is placed by its corner, so half of its 420 by 220 size is taken off the centre.
    panel->setPosition(centre.x - 210, centre.y - 110);
    layer->addChild(panel);
    auto title = centredLabel(alert->title, {60, 40, 20}, {centre.x, centre.y + 80});
    layer->addChild(title);
    // The text box is 380 wide, which leaves 20 on each side of the panel.
    auto message = engine::Label::create(alert->message, kFont, 18, {380, 100}, engine::Label::HAlign::Center,
                                         engine::Label::VAlign::Center);
    message->setAnchorPoint({0.5f, 0.5f});
    message->setColor({50, 50, 50});
    message->setPosition(centre.x, centre.y + 15);
    layer->addChild(message);

    const int count = static_cast<int>(alert->buttons.size());
    for (int i = 0; i < count; ++i) {
        auto button = engine::Button::create(kAlertButton);
        button->setName("alertButton" + std::to_string(i + 1));
        button->setTitleText(alert->buttons[i]);
        button->setTitleFontSize(20);
        button->setTitleColor(BTN_YELLOW_LAB);
        button->setAnchorPoint({0.5f, 0.5f});
        // A single button sits in the middle; two sit 90 to the left and 90 to the right of it.
        const float x = centre.x + (count == 1 ? 0.0f : (i == 0 ? -90.0f : 90.0f) + (i > 1 ? 90.0f * (i - 1) : 0));
        button->setPosition(x, centre.y - 65);
        // Button numbers start at 1, as pressAlertButton() expects. The callback captures the
        // number alone, so it needs neither the scene nor the alert.
        const int index = i + 1;
        button->setClickCallback([index](engine::Widget&) { loader_device::pressAlertButton(index); });
        layer->addChild(button);
    }
    // Order 100 puts the dialog above the bar and labels, which use 9 and 10. The layer is kept in
    // alert_ so that the next call can remove it.
    addChild(layer, 100);
    alert_ = layer;
}
