/*
 * Puts alerts and a busy spinner above the other screens. Both find their parent through overlay()
 * at the time of the call. Alerts are independent boxes, while the spinner is known only by its
 * tag, which payBusy uses to find, remove or refuse to repeat it.
 */
#include "pay/PayAlert.h"

#include "utils/UILoading.h"
#include "const.h"
#include "engine/Director.h"
#include "game.h"

namespace {

// May be null when there is neither an alert layer nor a running scene; the callers check for it.
engine::NodePtr overlay() {
    if (game.alertLayer) return game.alertLayer;
    return engine::Director::instance().runningScene();
}

constexpr float kTitleSize = 26;
constexpr float kTextSize = 22;

}  // namespace

std::shared_ptr<PayAlert> PayAlert::show(const std::string& title, const std::string& text,
                                         const std::string& button) {
    auto alert = std::make_shared<PayAlert>(title, text, button);
    if (auto parent = overlay()) parent->addChild(alert, kDepth);
    return alert;
}

PayAlert::PayAlert(const std::string& title, const std::string& text, const std::string& button)
    : DialogFrame(120, kBoxSize), title_(title), text_(text) {
    const engine::Vec2 c = centre();
    addText(title, kTitleSize, {kBoxSize.width - 40, 36}, {c.x, c.y + kBoxSize.height / 2 - 34})->setColor(dialog::kBoxInk);
    addText(text, kTextSize, {kBoxSize.width - 50, 100}, {c.x, c.y + 10})->setColor(dialog::kBoxInk);
    button_ = addButton(dialog::kBlueButton, button, BTN_BLUE_LAB, {c.x, buttonRowY()}, [this] { close(); });
}

namespace payBusy {

void show() {
    auto parent = overlay();
    // Calls are not counted: a second show() adds nothing, and one hide() ends the wait however
    // often show() was called.
    if (!parent || parent->getChildByTag(PayAlert::kBusyTag)) return;
    // One level below the alerts, so an alert box covers the spinner.
    UILoading::create(*parent, UILoading::Params{std::string()}, PayAlert::kBusyTag, PayAlert::kDepth - 1);
}

void hide() {
    if (auto parent = overlay()) parent->removeChildByTag(PayAlert::kBusyTag);
}

bool shown() {
    auto parent = overlay();
    return parent && parent->getChildByTag(PayAlert::kBusyTag);
}

}  // namespace payBusy
