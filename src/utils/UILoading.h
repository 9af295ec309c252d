#pragma once
// The waiting overlay: a turning spinner above a line of text on a transparent full-screen
// layer, put on a parent under a tag while a request is under way. The overlay never
// removes itself; the caller removes the parent's child with the tag when the answer comes.
// Every caller uses the tag WAITING of TAG.

#include <memory>
#include <optional>
#include <string>

#include "engine/Geometry.h"
#include "engine/Node.h"

inline constexpr const char* kLoadingImage = "texture/loading.png";
inline constexpr const char* kLoadingDefaultText = "正在加载，请稍等...";

class UILoading : public engine::LayerColor {
public:
    static constexpr float kSpinnerRise = 50;         // spinner centre above the overlay's centre
    static constexpr float kSpinnerStep = 180;        // degrees per half second
    static constexpr double kSpinnerStepTime = 0.5;
    static constexpr float kFontSize = 22;
    static constexpr std::uint8_t kTextOpacity = 180;

    struct Params {
        std::optional<std::string> text;  // absent: the default text; empty: the spinner alone
    };

    // Removes the parent's child with that tag first, so one parent shows at most one
    // overlay per tag. `pos` is the centre; absent: the middle of the window.
    static std::shared_ptr<UILoading> create(engine::Node& parent, const std::optional<Params>& params, int tag,
                                             int zOrder, std::optional<engine::Vec2> pos = std::nullopt);

    UILoading();
    engine::NodePtr spinner() const { return spinner_; }
    engine::NodePtr label() const { return label_; }  // nullptr for an empty text

private:
    void build(const std::string& text, engine::Vec2 centre);

    engine::NodePtr spinner_;
    engine::NodePtr label_;
};
