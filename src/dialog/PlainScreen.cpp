/*
 * Routes the button and outside taps through closeScreen, which removes the box before running the
 * close step.
 */
#include "dialog/PlainScreen.h"

#include "const.h"

namespace dialog {

PlainScreen::PlainScreen(const std::string& title, Step onClose)
    : DialogFrame(kDim, kBoxSize), title_(title), onClose_(std::move(onClose)) {
    addTextField(title, 24, {380, 120});
    close_ = addButton(kOrangeButton, kCloseText, BTN_YELLOW_LAB, {centre().x, buttonRowY()}, [this] { closeScreen(); });
}

void PlainScreen::closeScreen() {
    if (isClosed()) return;
    auto keep = shared_from_this();  // the parent may hold the last reference
    // Taken into a local so that a step calling setCloseStep does not destroy itself while
    // running.
    auto step = std::move(onClose_);
    close();
    if (step) step();
}

}  // namespace dialog
