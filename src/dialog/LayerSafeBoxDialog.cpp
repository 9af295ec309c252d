/*
 * Shows a result text and sends every way of closing through closeNotice(), which reports the
 * stored result once and then removes the popup.
 */
#include "dialog/LayerSafeBoxDialog.h"

std::shared_ptr<LayerSafeBoxDialog> LayerSafeBoxDialog::create(Callback cb, const std::string& tips,
                                                               std::optional<int> ret) {
    return std::make_shared<LayerSafeBoxDialog>(std::move(cb), tips, ret);
}

LayerSafeBoxDialog::LayerSafeBoxDialog(Callback cb, const std::string& tips, std::optional<int> ret)
    : PanelPopup({400, 290}, "提示"), cb_(std::move(cb)), ret_(ret) {
    addCloseButton([this] { closeNotice(); });
    addLabel(tips, 20, {200, 160}, {0.5f, 0.5f}, {340, 120})->setName("tips");
    addButton("确 定", {200, 50}, {150, 52}, [this] { closeNotice(); }, "ok");
}

void LayerSafeBoxDialog::closeNotice() {
    // A second close, even one made from inside the callback, ends here.
    if (closed_) return;
    closed_ = true;
    // Keeps the popup alive until removeFromParent() has returned.
    auto self = shared_from_this();
    if (cb_) cb_(ret_);
    removeFromParent();
}
