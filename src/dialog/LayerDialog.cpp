/*
 * Shows a text with one button and routes the tap by kind: one kind opens the shop on the parent,
 * the others run the caller's step. create attaches the dialog to the parent itself, so the caller
 * must not add it again. The button and an outside tap both end in close, after their step has
 * run.
 */
#include "dialog/LayerDialog.h"

#include "const.h"
#include "game.h"
#include "hall/LayerShop.h"

std::shared_ptr<LayerDialog> LayerDialog::create(engine::NodePtr parent, const std::string& text, int kind,
                                                 dialog::Step step, dialog::Step cancelStep, int tag) {
    if (!parent) return nullptr;
    auto dialog = std::make_shared<LayerDialog>(parent, text, kind, std::move(step), std::move(cancelStep));
    parent->addChild(dialog, kDepth, tag);
    return dialog;
}

std::string LayerDialog::buttonLabel(int kind) {
    switch (kind) {
        case kGoThere: return "现在过去";
        case kRecharge:
        case kRechargeStep: return "现在充值";
        case kConfirm: return "确定";
        // A kind outside the enum gets an empty label, yet its button still runs the step and
        // closes.
        default: return "";
    }
}

LayerDialog::LayerDialog(engine::NodePtr parent, const std::string& text, int kind, dialog::Step step,
                         dialog::Step cancelStep)
    : DialogFrame(kDim, kBoxSize),
      parent_(parent),
      kind_(kind),
      step_(std::move(step)),
      cancelStep_(std::move(cancelStep)) {
    const engine::Vec2 c = centre();
    text_ = addTextField(text, kTextSize, kTextBounds);
    button_ = addButton(dialog::kOrangeButton, buttonLabel(kind), BTN_YELLOW_LAB, {c.x, buttonRowY()},
                        [this] { onButton(); });
}

void LayerDialog::onButton() {
    if (kind_ == kRecharge) {
        // The parent is held weakly, so the dialog does not keep it alive; once it is gone no shop
        // opens and the dialog just closes.
        if (auto parent = parent_.lock()) {
            auto shop = LayerShop::create();
            parent->addChild(shop, kDepth);
            if (game.curLayer) game.curLayer->layerview = shop;
        }
    } else if (step_) {
        step_();
    }
    close();
}

void LayerDialog::onOutsideTap() {
    if (cancelStep_) cancelStep_();
    close();
}
