/*
 * Builds a small notice with a title chosen by the mail type, the mail text, a service contact
 * with a copy mark, and a confirm button. show() puts it on the alert layer or the running scene,
 * and the base popup supplies the panel and takes the touches. The copy mark is a plain label, so
 * its taps arrive through onBackdropTouch(), which compares them with a fixed area. confirm()
 * records the first mail's id in game and then removes the notice.
 */
#include "pay/LayerPaySuccess.h"

#include <engine/Director.h>
#include <engine/Sprite.h>

#include "JavaUtils.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "game.h"
#include "utils/Toast.h"
#include "const.h"

namespace {

constexpr engine::Size kPanel{520, 360};
constexpr engine::Color3B kInk{70, 40, 20};
constexpr engine::Color3B kBlue{30, 90, 220};
// The copy mark's touch area, relative to the screen centre.
constexpr float kCopyLeft = 80, kCopyRight = 130, kCopyTop = -90, kCopyBottom = -120;

}  // namespace

std::shared_ptr<LayerPaySuccess> LayerPaySuccess::create(const std::string& text, int type) {
    return std::make_shared<LayerPaySuccess>(text, type);
}

std::shared_ptr<LayerPaySuccess> LayerPaySuccess::show(const std::string& text, int type) {
    auto notice = create(text, type);
    // Without an alert layer or a running scene the notice is returned unattached, so callers
    // still get a valid pointer.
    engine::NodePtr parent = game.alertLayer ? game.alertLayer : engine::Director::instance().runningScene();
    if (parent) parent->addChild(notice, kDepth, TAG::PAY_SUCCESS_POP_VIEW);
    return notice;
}

LayerPaySuccess::LayerPaySuccess(const std::string& text, int type)
    : PayPopup(10, kPanel), title_(type == kAwardMail ? "通知" : "充值通知") {
    addLabel(title_, 28, {kPanel.width / 2, kPanel.height - 32}, kInk);
    addLabel(text, 22, {kPanel.width / 2, kPanel.height / 2 + 30}, kInk, {0.5f, 0.5f}, {kPanel.width - 60, 130});
    // The bottom line sits so that the copy mark covers its touch area.
    const float bottom = kPanel.height / 2 - 105;
    addLabel(std::string(Language::get("CUSTOM_QQ")), 20, {kPanel.width / 2 + 75, bottom}, kInk, {1, 0.5f});
    // The panel stands at the screen centre, so this label's middle is 105 right of it and 105
    // below it, the middle of the touch area (80 to 130 across, -120 to -90 up). Moving the label
    // means moving the kCopy limits too.
    auto copy = addLabel("复制", 20, {kPanel.width / 2 + 105, bottom}, kBlue);
    copy->setName("copy");
    auto underline = engine::LayerColor::create(engine::Color4B{30, 90, 220, 255});
    underline->setContentSize({copy->width(), 2});
    underline->setPosition({kPanel.width / 2 + 105 - copy->width() / 2, bottom - 12});
    panel()->addChild(underline, 2);
    auto confirmButton = addButton("texture/common/blueBtn.png", "确  定", {kPanel.width / 2, 30}, {150, 54},
                                   [this] { confirm(); }, nullptr, 24, true);
    confirmButton->setName("confirm");
    confirmButton->setTitleColor(BTN_BLUE_LAB);
}

void LayerPaySuccess::onBackdropTouch(engine::Vec2 world) {
    auto& director = engine::Director::instance();
    const engine::Vec2 origin = director.visibleOrigin();
    const engine::Size visible = director.visibleSize();
    // The limits are offsets from the visible centre with y growing upwards, so kCopyTop (-90) is
    // the larger of the two vertical limits.
    const float dx = world.x - (origin.x + visible.width / 2), dy = world.y - (origin.y + visible.height / 2);
    if (dx < kCopyLeft || dx > kCopyRight || dy > kCopyTop || dy < kCopyBottom) return;
    utils::showToast("复制成功");
    utils::copyByJava(std::string(Language::get("QQ")));
}

void LayerPaySuccess::confirm() {
    // Keeps the notice alive to the end of the method, since its parent may hold the last other
    // reference.
    auto self = shared_from_this();
    game.notifyAddEmail = false;
    // The order of the checks matters: element 0 is read only after the list is known to be a
    // non-empty array, and "id" only once that element is an object. Otherwise lastMailId keeps
    // its old value.
    if (game.mailInfo.is_array() && !game.mailInfo.empty() && game.mailInfo[0].is_object() &&
        game.mailInfo[0].contains("id"))
        game.lastMailId = game.mailInfo[0]["id"];
    removeFromParent();
}
