#pragma once
// The shop's notice and confirmation dialog: a 380 x 315 panel titled "提示" over a dimmed
// screen with the tip centred in a 320 x 80 box. Code 1 is a notice with a close button at
// the panel's top-right corner, code 2 a confirmation with "取消" left of "确定". Only
// "确定" runs the callback; the close button, "取消" and a tap outside the panel close the
// dialog without it. Every close takes effect 0.05 s later; from the first press on the
// dialog takes no further press, so the callback runs at most once.

#include <functional>
#include <memory>
#include <string>

#include "dialog/PanelPopup.h"

class LayerShopDialog : public dialog::PanelPopup {
public:
    static constexpr engine::Size kPanel{380, 315};
    static constexpr engine::Size kTipBox{320, 80};
    static constexpr double kCloseDelay = 0.05;
    static constexpr int kNotice = 1, kConfirm = 2;

    static std::shared_ptr<LayerShopDialog> create(const std::string& tip, int code, std::function<void()> cb = nullptr);
    LayerShopDialog(const std::string& tip, int code, std::function<void()> cb);

    int code() const { return code_; }
    bool isClosing() const { return closing_; }

protected:
    void onOutsideTap() override { closeLater(); }

private:
    void confirm();
    void closeLater();

    int code_;
    std::function<void()> cb_;
    bool closing_ = false;
};
