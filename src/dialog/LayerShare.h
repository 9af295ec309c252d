#pragma once
// The share sheet: a bottom sheet with one button per social platform the channel allows and
// a cancel button. It slides up when made; a platform button slides it down and then hands
// the share record (with that platform's code) to the native host, cancel only slides it down.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/TouchDispatcher.h"

namespace dialog {

class LayerShare : public engine::LayerColor {
public:
    static constexpr float kSlotStep = 132;
    static constexpr float kSlide = 218;  // design points, times the sheet's scale
    static constexpr double kSlideTime = 0.3;
    // Where the share landing page and the game's icon live (settings of the build).
    static constexpr const char* kShareHost = "http://share.yunzhou777.com";
    static constexpr const char* kIconUrl = "http://share.yunzhou777.com/images/icon.png";

    struct Platform {
        const char* flag;     // the channel switch
        int code;             // platformCode of the share record
        const char* icon;
        const char* caption;
    };
    // In the order they fill the slots.
    static const std::vector<Platform>& platforms();

    static std::shared_ptr<LayerShare> create();
    LayerShare();

    // The record for a platform code, for the own player.
    static nlohmann::json shareRecord(int platformCode);
    // Builds the record and closes the sheet with it.
    void share(int platformCode);
    // Slides out; then, with a record, hands it to the native host; then removes the sheet.
    void close(std::optional<nlohmann::json> record = std::nullopt);

    // --- what tests read ---
    engine::NodePtr sheet() const { return sheet_; }
    // The platform buttons in slot order (their names: "share" + code).
    const std::vector<std::shared_ptr<engine::Button>>& buttons() const { return buttons_; }
    std::shared_ptr<engine::Button> cancelButton() const { return cancel_; }

private:
    void build();

    engine::NodePtr sheet_;
    std::vector<std::shared_ptr<engine::Button>> buttons_;
    std::shared_ptr<engine::Button> cancel_;
    std::shared_ptr<engine::TouchListener> swallow_;
    bool closing_ = false;
};

}  // namespace dialog
