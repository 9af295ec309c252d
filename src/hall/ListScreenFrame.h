#pragma once

// The full-screen frame the lobby's list screens (tasks, rank, help) share: the backdrop, the
// framed panel with its tab column and title bar, the close button at the top left and a
// listener that keeps touches from the lobby below.

#include <functional>
#include <memory>

#include <engine/Button.h>
#include <engine/Node.h>
#include <engine/Sprite.h>

namespace hall {

struct ListScreenFrame {
    std::shared_ptr<engine::TouchListener> swallow;
    std::shared_ptr<engine::Button> close;
};

// The framed panel "texture/common/list_bg.png" over the whole screen, its rules at a tab column
// `tabColumn` wide and a title bar `titleBar` high. The picture draws its rules at the corner of
// a 150 x 80 band; a 9-slice cut elsewhere would stretch them into the page, so the panel keeps
// that cut and reaches past the top left edge of the screen by the difference.
std::shared_ptr<engine::Scale9Sprite> makeListFrame(engine::Size screen, float tabColumn, float titleBar);

// Sizes `layer` to the screen and adds the frame to it. `fadeWhileHeld` dims the close button
// while a finger is on it.
ListScreenFrame addListScreenFrame(engine::Node& layer, float tabColumn, float titleBar, bool fadeWhileHeld,
                                   std::function<void()> onClose);

// Opacity 180 while a finger is on the button, 255 again when it lifts.
void dimWhilePressed(engine::Widget& button);

}  // namespace hall
