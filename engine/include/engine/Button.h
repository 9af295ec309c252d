#pragma once
// A push button: an image per state (normal, pressed, disabled; an absent pressed or
// disabled image shows the normal one), an optional title label over the image, and a
// click callback (Widget) on a touch released on the button. A disabled button shows its
// disabled image and takes no touches.
//
// Its size is the normal image's size, or the size set with setContentSize when the images
// are 9-slice (they then stretch to it). With pressed zoom on, the image (and the title)
// grow by the zoom factor while the button is pressed and highlighted.

#include <string>

#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/Widget.h"

namespace engine {

class Button : public Widget {
public:
    enum class State { Normal, Pressed, Disabled };
    static constexpr int kImageZOrder = -1;
    static constexpr int kTitleZOrder = 1;

    static std::shared_ptr<Button> create(const std::string& normal = "", const std::string& pressed = "",
                                          const std::string& disabled = "");
    Button();

    // Empty names fall back to the normal image.
    void loadTextures(const std::string& normal, const std::string& pressed = "", const std::string& disabled = "");
    const std::string& imageFor(State state) const;
    // The state shown now.
    State state() const;

    // 9-slice images stretch to the button's content size; `capInsets` as Scale9Sprite.
    void setScale9Enabled(bool enabled, Rect capInsets = {});
    bool isScale9Enabled() const { return scale9_; }

    void setTitleText(const std::string& text);
    std::string titleText() const;
    void setTitleFontName(const std::string& font);
    void setTitleFontSize(float size);
    void setTitleColor(Color3B color);
    // Where the title's centre sits, relative to the button's centre.
    void setTitleOffset(Vec2 offset);
    // Made on first use.
    std::shared_ptr<Label> titleLabel();

    void setPressedActionEnabled(bool enabled) { zoomOnPress_ = enabled; onVisualStateChanged(); }
    bool isPressedActionEnabled() const { return zoomOnPress_; }
    // Extra scale while pressed: 0.1 shows the image at 110 %.
    void setZoomScale(float scale) { zoomScale_ = scale; onVisualStateChanged(); }
    float zoomScale() const { return zoomScale_; }

    // The sprite that shows the given state's image.
    std::shared_ptr<Sprite> imageNode(State state) const;

protected:
    void onVisualStateChanged() override;
    void onContentSizeChanged() override;

private:
    std::shared_ptr<Sprite> makeImage(const std::string& source) const;
    void rebuildImages();
    void layoutChildren();

    std::string images_[3];
    std::shared_ptr<Sprite> nodes_[3];
    bool scale9_ = false;
    Rect capInsets_;
    bool sizedByImage_ = true;
    bool inLayout_ = false;
    std::shared_ptr<Label> title_;
    Vec2 titleOffset_;
    bool zoomOnPress_ = false;
    float zoomScale_ = 0.1f;
};

}  // namespace engine
