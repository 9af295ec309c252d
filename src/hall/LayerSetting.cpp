/*
 * Shows four switches and a choice of three auto-play modes, filled from one reading of the stored
 * settings. A tap on a switch goes through changed(), which stores the value and then brings the
 * running audio or the server's copy into line; the mode buttons store their choice directly. The
 * order of switchList() ties captions, positions and boxes_ together.
 */
#include "hall/LayerSetting.h"

#include <engine/Audio.h>
#include <engine/Director.h>

#include "dialog/DialogFrame.h"
#include "game.h"
#include "utils/AccountHttp.h"
#include "utils/PlayerValues.h"
#include "utils/UserSettings.h"

using nlohmann::json;

namespace {

constexpr engine::Size kPanel{440, 280};
constexpr const char* kModeCaptions[] = {"智能比牌", "自动放弃", "自动比牌"};
constexpr int kDefaultMode = 2;

// As the rest of the client reads a switch: on unless absent or false.
bool isOn(const json& settings, const char* name) {
    // A null value also reads as off, and so does every switch when the settings are no object.
    // Other values count as on, even the number 0.
    if (!settings.is_object()) return false;
    auto it = settings.find(name);
    return it != settings.end() && !it->is_null() && !(it->is_boolean() && !it->get<bool>());
}

// Stored modes run from 1 to 3, one above the button's index. A missing value, or one such as 0 or
// 4, gives 2, the second caption.
int storedMode(const json& settings) {
    const auto mode = utils::wholeField(settings, "tuoguanIndex");
    return mode && *mode >= 1 && *mode <= 3 ? static_cast<int>(*mode) : kDefaultMode;
}

}  // namespace

// boxes_ is indexed by the same order and has room for exactly four, so a new entry needs a larger
// array here and in the header, and a place in build()'s grid.
const std::array<LayerSetting::Switch, 4>& LayerSetting::switchList() {
    static const std::array<Switch, 4> all = {{
        {"enableEffect", "游戏音效"},
        {"enableBgMusic", "背景音乐"},
        {"vibrat", "震动提示"},
        {"enableLoginBroadcast", "名人广播"},
    }};
    return all;
}

std::shared_ptr<LayerSetting> LayerSetting::create() {
    auto popup = std::make_shared<LayerSetting>();
    popup->build();
    return popup;
}

LayerSetting::LayerSetting() : PanelPopup(kPanel, "游戏设置", kShade) {}

// An unknown name gives a null pointer, and so does a known one before build() has filled boxes_.
std::shared_ptr<engine::CheckBox> LayerSetting::switchBox(const std::string& name) const {
    for (std::size_t i = 0; i < switchList().size(); ++i)
        if (name == switchList()[i].name) return boxes_[i];
    return nullptr;
}

void LayerSetting::build() {
    const json settings = utils::getAllSettings();
    utils::saveRemoteUserConfig(isOn(settings, "enableLoginBroadcast"));

    auto inner = engine::Scale9Sprite::create(dialog::kTextBackground, {}, {430, 230});
    inner->setPosition({kPanel.width / 2, kPanel.height / 2 - 20});
    panel()->addChild(inner, 1);
    close_ = engine::Button::create("texture/login/lr_close.png");
    close_->setContentSize({48, 48});
    close_->setPosition({kPanel.width - 18, kPanel.height - 18});
    close_->setName("close");
    close_->setClickCallback([this](engine::Widget&) { closePopup(); });
    panel()->addChild(close_, 2);

    std::weak_ptr<engine::Node> weak = weak_from_this();
    for (std::size_t i = 0; i < switchList().size(); ++i) {
        const Switch& s = switchList()[i];
        // Two columns by two rows: entries 0 to 3 land at (175, 190), (375, 190), (175, 135) and
        // (375, 135). Each caption ends 45 to the left of its box's centre.
        const float x = i % 2 == 0 ? 175 : 375;
        const float y = i < 2 ? 190 : 135;
        addLabel(s.caption, 20, {x - 45, y}, {1, 0.5f})->setColor(kOnInnerBox);
        auto box = engine::CheckBox::create("texture/hall/setting_2.png", "texture/hall/setting_1.png");
        box->setContentSize({70, 34});
        box->setPosition({x, y});
        box->setName(s.name);
        // The first value is set before the callback, so it counts as no change.
        box->setSelected(isOn(settings, s.name));
        const std::string name = s.name;
        // The popup owns the box, so the callback holds it weakly to avoid a cycle.
        box->setSelectionCallback([weak, name](engine::CheckBox&, bool on) {
            if (auto self = std::static_pointer_cast<LayerSetting>(weak.lock())) self->changed(name, on);
        });
        panel()->addChild(box, 3);
        boxes_[i] = box;
    }

    // Above the mode buttons (whose tops reach y 86), below the switch rows.
    addLabel("智能托管（掉线牌局处理）", 20, {30, 104}, {0, 0.5f})->setColor(kOnInnerBox);
    modes_ = engine::CheckBoxGroup::create(engine::CheckBoxGroup::Direction::LeftToRight);
    for (const char* caption : kModeCaptions) {
        auto box = engine::CheckBox::create("texture/hall/setting_3.png", "texture/hall/setting_4.png");
        box->setContentSize({120, 36});
        box->setTitleText(caption);
        modes_->addCheckBox(box);
    }
    modes_->setPosition({kPanel.width / 2 - 180, 50});
    panel()->addChild(modes_, 3);
    // The group counts from 0 and the stored setting from 1: the third button, index 2, is stored
    // as 3, which storedMode() turns back.
    modes_->setSelectionCallback([](engine::CheckBoxGroup&, int selected, int) {
        utils::setSetting("tuoguanIndex", selected + 1);
    });
    // Selecting the stored mode stores it again, so a fresh install holds 2 after this.
    const int mode = storedMode(settings);
    modes_->setSelectedIndex(mode - 1);
    // Written explicitly as well, so the stored value does not depend on the selection callback
    // having run.
    utils::setSetting("tuoguanIndex", mode);
}

// The value is stored before any side effect. Vibration has no branch below because storing it is
// all there is to do, and switching effects on starts no sound.
void LayerSetting::changed(const std::string& name, bool on) {
    utils::setSetting(name, on);
    engine::Audio& audio = engine::Audio::shared();
    if (name == "enableEffect") {
        if (!on) audio.stopAllEffects();
    } else if (name == "enableBgMusic") {
        if (!on) {
            audio.stopMusic();
            return;
        }
        // Which music resumes depends on the scene under the popup. In a scene with another name,
        // or with none running, nothing starts and only the setting changes.
        auto scene = engine::Director::instance().runningScene();
        const std::string sceneName = scene ? scene->name() : "";
        if (sceneName == "SceneHall") audio.playMusic(kHallMusic, true);
        else if (sceneName == "SceneTable") audio.playMusic(kTableMusic, true);
    } else if (name == "enableLoginBroadcast") {
        utils::saveRemoteUserConfig(on);
    }
}

// keep holds the popup while it is detached, as the parent may be its last owner. Without a parent
// the call does nothing, so closing twice is harmless.
void LayerSetting::closePopup() {
    auto keep = shared_from_this();
    if (parent()) removeFromParent();
}
