#pragma once
// The settings popup: sound effects, background music, vibration, the login broadcast (also
// saved on the operator's server) and the auto-play mode. Every change is stored at once under
// "setting." + name and mirrored in `setting` of `game`; each opening posts the current login
// broadcast once. A touch outside the panel closes it.

#include <array>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/CheckBox.h>
#include <engine/CheckBoxGroup.h>

#include "dialog/PanelPopup.h"

class LayerSetting : public dialog::PanelPopup {
public:
    static constexpr std::uint8_t kShade = 80;
    static constexpr const char* kHallMusic = "audio/game_back.mp3";
    static constexpr const char* kTableMusic = "audio/game_back2.mp3";

    struct Switch {
        const char* name;
        const char* caption;
    };
    static const std::array<Switch, 4>& switchList();

    static std::shared_ptr<LayerSetting> create();
    LayerSetting();

    void closePopup();

    // --- what tests read ---
    std::shared_ptr<engine::CheckBox> switchBox(const std::string& name) const;
    std::shared_ptr<engine::CheckBoxGroup> modes() const { return modes_; }
    std::shared_ptr<engine::Button> closeButton() const { return close_; }

protected:
    void onOutsideTap() override { closePopup(); }

private:
    void build();
    void changed(const std::string& name, bool on);

    std::array<std::shared_ptr<engine::CheckBox>, 4> boxes_;
    std::shared_ptr<engine::CheckBoxGroup> modes_;
    std::shared_ptr<engine::Button> close_;
};
