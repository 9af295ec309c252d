/*
 * Builds a plain screen titled "验证手机" that takes over the close callback and keeps the mode given.
 */
#include "dialog/SafeBoxPwdForgot.h"

std::shared_ptr<SafeBoxPwdForgot> SafeBoxPwdForgot::create(int mode, std::function<void()> callback) {
    return std::make_shared<SafeBoxPwdForgot>(mode, std::move(callback));
}

SafeBoxPwdForgot::SafeBoxPwdForgot(int mode, std::function<void()> callback)
    : PlainScreen("验证手机", std::move(callback)), mode_(mode) {}
