#pragma once
// The verify-phone popup for the stored account (mode 2: the login password). For now a box
// with its title that closes and then runs the callback; the SMS check comes with the bank's
// password dialogs.

#include <functional>
#include <memory>

#include "dialog/PlainScreen.h"

class SafeBoxPwdForgot : public dialog::PlainScreen {
public:
    static std::shared_ptr<SafeBoxPwdForgot> create(int mode, std::function<void()> callback = nullptr);
    SafeBoxPwdForgot(int mode, std::function<void()> callback);

    int mode() const { return mode_; }

private:
    int mode_;
};
