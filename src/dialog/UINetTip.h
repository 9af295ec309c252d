#pragma once
// The reconnect overlay a card table shows while a seat is marked off-line: the screen
// dimmed with black at 50, a background at the centre and, 20 points above it, an
// animation looping the frames "net_tip_1.png" .. "net_tip_5.png" of the atlas
// "texture/net/net_tip.plist", 0.5 s each. It handles no touches.
//
// The table adds it to the running main layer at z 990 with TAG::NOTICE_LOST_CONNECT.

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/Node.h"
#include "engine/Sprite.h"

class UINetTip : public engine::LayerColor {
public:
    static constexpr std::uint8_t kDim = 50;
    static constexpr const char* kBackground = "texture/common/net_tip_bg.png";
    static constexpr const char* kAtlas = "texture/net/net_tip.plist";
    static constexpr const char* kAtlasImage = "texture/net/net_tip.png";
    static constexpr const char* kFrameFormat = "net_tip_%d.png";
    static constexpr int kFrames = 5;
    static constexpr double kFrameSeconds = 0.5;
    static constexpr float kAnimationRise = 20;

    // The parameters are not used.
    static std::shared_ptr<UINetTip> create(const nlohmann::json& params = nullptr);
    UINetTip();

    std::shared_ptr<engine::Sprite> background() const { return background_; }
    std::shared_ptr<engine::Sprite> animation() const { return animation_; }

private:
    std::shared_ptr<engine::Sprite> background_;
    std::shared_ptr<engine::Sprite> animation_;
};
