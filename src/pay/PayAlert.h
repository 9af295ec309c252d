#pragma once
// The system alert and the system busy indicator that the payment channels show. The phone's
// host draws them natively; this client draws them itself on `alertLayer` of game (else the
// running scene): a modal box with a title, a text and one button that closes it, and a
// spinner without text under its own tag that stays until hidden.

#include <memory>
#include <string>

#include "dialog/DialogFrame.h"

class PayAlert : public dialog::DialogFrame {
public:
    static constexpr engine::Size kBoxSize{420, 240};
    static constexpr int kDepth = 3000;
    static constexpr int kBusyTag = 1077;  // the busy indicator on the alert overlay

    // Shows a new alert; several may stand at once, each closed by its button.
    static std::shared_ptr<PayAlert> show(const std::string& title, const std::string& text,
                                          const std::string& button);

    PayAlert(const std::string& title, const std::string& text, const std::string& button);

    const std::string& title() const { return title_; }
    const std::string& text() const { return text_; }
    std::shared_ptr<engine::Button> button() const { return button_; }

private:
    std::string title_, text_;
    std::shared_ptr<engine::Button> button_;
};

namespace payBusy {
void show();
void hide();  // nothing when it is not shown
bool shown();
}  // namespace payBusy
