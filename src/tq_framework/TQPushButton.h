#pragma once
// The framework's push button: the engine's button that can show its image in grey while
// disabled (autoGray) and shrink or dim it while pressed (autoScale, autoOpacity). With
// none of the three it behaves as the engine's button. It can also carry one label per
// state; the label of the state shown (else the normal one) is visible.

#include <map>
#include <memory>
#include <optional>

#include "engine/Button.h"
#include "engine/Label.h"
#include "engine/Sprite.h"

namespace tq {

class TQPushButton : public engine::Button {
public:
    static std::shared_ptr<TQPushButton> create(const std::string& normal, const std::string& pressed = "",
                                                const std::string& disabled = "");

    void setAutoGray(bool gray);
    // Factor on the image's scale / opacity while pressed; nullopt switches it off.
    void setAutoScale(std::optional<float> scale);
    void setAutoOpacity(std::optional<float> opacity);
    bool autoGray() const { return autoGray_; }
    std::optional<float> autoScale() const { return autoScale_; }
    std::optional<float> autoOpacity() const { return autoOpacity_; }

    void setButtonLabel(State state, std::shared_ptr<engine::Label> label);
    std::shared_ptr<engine::Label> buttonLabel(State state) const;
    // Where the labels' centres sit, relative to the button's centre.
    void setLabelOffset(engine::Vec2 offset);

    // The sprite showing the button's image now.
    std::shared_ptr<engine::Sprite> shownImage() const;

protected:
    void onVisualStateChanged() override;
    void onContentSizeChanged() override;

private:
    void rebuildImage(bool gray);
    void applyPressEffect(bool pressed);
    void layoutLabels();

    bool autoGray_ = false;
    std::optional<float> autoScale_;
    std::optional<float> autoOpacity_;
    // The one image sprite made by rebuildImage (autoGray), in place of the button's own.
    std::shared_ptr<engine::Sprite> image_;
    std::optional<State> imageState_;
    std::map<State, std::shared_ptr<engine::Label>> labels_;
    engine::Vec2 labelOffset_;
};

}  // namespace tq
