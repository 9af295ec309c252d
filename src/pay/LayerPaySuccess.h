#pragma once
// The payment notice: the text of a pay or award mail ("通知" for type 7, "充值通知" else), the
// customer-service line with a copy mark, and "确  定", which marks the newest mail as seen.
// Several may be open at once, one per mail.

#include <memory>
#include <string>

#include "pay/PayPopup.h"

class LayerPaySuccess : public pay::PayPopup {
public:
    static constexpr int kDepth = 999;
    static constexpr int kAwardMail = 7;

    static std::shared_ptr<LayerPaySuccess> create(const std::string& text, int type);
    // Opens a notice on `alertLayer` of game with the tag PAY_SUCCESS_POP_VIEW.
    static std::shared_ptr<LayerPaySuccess> show(const std::string& text, int type);
    LayerPaySuccess(const std::string& text, int type);

    const std::string& title() const { return title_; }
    void confirm();

protected:
    void onBackdropTouch(engine::Vec2 world) override;

private:
    std::string title_;
};
