/*
 * Shows a tip in a dark box with buttons chosen by the code, and closes itself after a short
 * delay. The confirm button starts the closing and then runs the callback; cancel and the close
 * button only start the closing. closing_ is shared by all of them, so the first tap decides and
 * later ones are ignored.
 */
#include "dialog/LayerShopDialog.h"

#include "framework_extend/NodeEx.h"

namespace {
constexpr float kButtonY = 50;
constexpr engine::Size kButton{130, 50};
constexpr float kButtonSpread = 80;  // two buttons: centres this far left and right of the middle
}  // namespace

std::shared_ptr<LayerShopDialog> LayerShopDialog::create(const std::string& tip, int code, std::function<void()> cb) {
    return std::make_shared<LayerShopDialog>(tip, code, std::move(cb));
}

LayerShopDialog::LayerShopDialog(const std::string& tip, int code, std::function<void()> cb)
    : PanelPopup(kPanel, "提示"), code_(code), cb_(std::move(cb)) {
    const float middle = kPanel.width / 2;
    auto box = engine::Scale9Sprite::create("texture/common/box_bg.png", {}, kTipBox);
    box->setContentSize(kTipBox);
    box->setPosition({middle, kPanel.height / 2 + 20});
    panel()->addChild(box, 1);
    auto text = addLabel(tip, 20, {middle, kPanel.height / 2 + 20}, {0.5f, 0.5f}, kTipBox);
    text->setName("tip");
    text->setColor({255, 255, 255});  // on the dark box
    // A confirmation puts "ok" 80 right of the middle and "cancel" 80 left; any other code centres
    // "ok" alone.
    const bool confirmation = code == kConfirm;
    addButton("确定", {confirmation ? middle + kButtonSpread : middle, kButtonY}, kButton, [this] { confirm(); }, "ok");
    if (confirmation) addButton("取消", {middle - kButtonSpread, kButtonY}, kButton, [this] { closeLater(); }, "cancel");
    if (code == kNotice) addCloseButton([this] { closeLater(); });
}

void LayerShopDialog::confirm() {
    if (closing_) return;
    // The copy lets the callback run without relying on the member. closeLater() goes first, so
    // closing_ is already set while the callback runs.
    auto cb = cb_;
    closeLater();
    if (cb) cb();
}

void LayerShopDialog::closeLater() {
    if (closing_) return;
    closing_ = true;
    // The timer holds the popup weakly, so one removed earlier is simply skipped.
    std::weak_ptr<engine::Node> weak = weak_from_this();
    NodeEx::setTimeout(*this, [weak] {
        if (auto self = weak.lock()) self->removeFromParent();
    }, kCloseDelay);
}
