#pragma once
// The lobby's "more" menu: a full-screen transparent layer with a bubble standing above the
// bottom-bar button that opened it, holding three image buttons from top to bottom: help
// (1), notice board (2) and settings (3). A button tap hands its index to the step and
// closes the menu (without a step the tap does nothing); touches on the bubble outside its
// buttons stay with the bubble; any other touch closes the menu.
//
// The caller adds it (the lobby: to game.tipLayer at z 999 with TAG::POP_VIEW).

#include <functional>
#include <memory>

#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

class LayerMoreDialog : public engine::Layer {
public:
    using Step = std::function<void(int index)>;

    static constexpr const char* kBubbleImage = "texture/hall/more_bg.png";
    static constexpr const char* kButtonImages[3] = {"texture/hall/help_btn.png", "texture/hall/notice_btn.png",
                                                     "texture/hall/setting_btn.png"};
    static constexpr int kHelp = 1, kNotice = 2, kSettings = 3;
    // Bottom centre of the bubble for slot s (1-based): (kFirstSlotX + kSlotSpacing * (s - 1), kBubbleBottom).
    static constexpr float kFirstSlotX = 50, kSlotSpacing = 95, kBubbleBottom = 95;
    // Size the bubble takes while its image cannot tell; the pointer at its foot is kTail high.
    static constexpr engine::Size kBubbleSize{96, 236};
    static constexpr float kTail = 14;

    static std::shared_ptr<LayerMoreDialog> create(Step step, int slotIndex);
    LayerMoreDialog(Step step, int slotIndex);

    std::shared_ptr<engine::Sprite> bubble() const { return bubble_; }
    // index 1..3.
    std::shared_ptr<engine::Button> button(int index) const;
    // The bubble's bottom centre for a bottom-bar slot.
    static engine::Vec2 bubbleAnchorFor(int slotIndex);

private:
    void choose(int index);

    Step step_;
    std::shared_ptr<engine::Sprite> bubble_;
    std::shared_ptr<engine::Button> buttons_[3];
};
