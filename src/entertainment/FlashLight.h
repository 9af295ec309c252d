#pragma once
// The single-prize popup (SpriteFlashLight): a burst of light around the prize won, its icon in
// a box and "获得… x multiple" below. It only shows; the caller has credited the prize already.
// It closes itself 5.5 s after opening, or at once by its button; either way the close callback
// runs once and the popup removes itself. Removed with its parent, it runs nothing.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/Button.h>
#include <engine/Node.h>

namespace lucky_prize {

inline constexpr const char* kSound = "audio/sound_jinbi.mp3";
inline constexpr const char* kLight = "texture/luckdraw/flash_light.png";
inline constexpr const char* kStar = "texture/luckdraw/flash_star.png";
inline constexpr const char* kBox = "texture/luckdraw/prize_box.png";

// The icon of a prize type (1 gold .. 5 tickets); the gold coin for any other.
std::string iconOf(int type);
// The type of a prize record, 0 when it has none readable.
int typeOf(const nlohmann::json& prize);

}  // namespace lucky_prize

class SpriteFlashLight : public engine::LayerColor {
public:
    static constexpr std::uint8_t kDim = 150;
    static constexpr double kLifetime = 5.5;

    static std::shared_ptr<SpriteFlashLight> create(nlohmann::json prize, int multiple, std::function<void()> onClose);
    SpriteFlashLight(nlohmann::json prize, int multiple, std::function<void()> onClose);

    // The text of a prize at a multiple, empty for a record of no known type.
    static std::string prizeText(const nlohmann::json& prize, int multiple);

    const nlohmann::json& prize() const { return prize_; }
    int multiple() const { return multiple_; }
    std::shared_ptr<engine::Button> okButton() const { return ok_; }
    // Runs the callback (once) and removes the popup.
    void closeScreen();

private:
    void build();

    nlohmann::json prize_;
    int multiple_;
    std::function<void()> onClose_;
    bool closed_ = false;
    std::shared_ptr<engine::Button> ok_;
};
