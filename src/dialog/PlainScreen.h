#pragma once
// A screen whose pages come with its own feature: for now a box with its title and a close
// button. Closing (the button or a tap outside the box) removes it and then runs its close
// step, so the screens that chain on it (the lobby's daily popups) already work.

#include <functional>
#include <string>

#include "dialog/DialogFrame.h"

namespace dialog {

class PlainScreen : public DialogFrame {
public:
    static constexpr std::uint8_t kDim = 150;
    static constexpr engine::Size kBoxSize{420, 260};
    static constexpr const char* kCloseText = "关  闭";

    PlainScreen(const std::string& title, Step onClose = nullptr);

    // Replaces the close step.
    void setCloseStep(Step step) { onClose_ = std::move(step); }
    // Removes the screen, then runs the close step (once).
    void closeScreen();
    const std::string& title() const { return title_; }
    std::shared_ptr<engine::Button> closeButton() const { return close_; }

protected:
    void onOutsideTap() override { closeScreen(); }

private:
    std::string title_;
    Step onClose_;
    std::shared_ptr<engine::Button> close_;
};

}  // namespace dialog
