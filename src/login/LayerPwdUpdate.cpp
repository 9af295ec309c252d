/*
 * Lets a logged-in player change the account password by typing the old one and the new one twice.
 * The boxes write into old_, new_ and confirm_, and updatePwd() checks these against the stored
 * account before it sends the request. The panel closes when the request calls back. The link
 * beside the button closes it too, after opening the forgotten-password popup on tipLayer.
 */
#include "login/LayerPwdUpdate.h"

#include "LanguageConfig.h"
#include "const.h"
#include "dialog/SafeBoxPwdForgot.h"
#include "engine/Sprite.h"
#include "framework_extend/display.h"
#include "game.h"
#include "login/AccountForm.h"
#include "net/Net.h"
#include "utils/Account.h"
#include "utils/InputCheck.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

namespace {

using Mode = engine::EditBox::InputMode;
constexpr float kRowGap = 50;
constexpr engine::Color3B kLinkColor{72, 140, 253};

}  // namespace

std::shared_ptr<LayerPwdUpdate> LayerPwdUpdate::create() {
    auto layer = std::make_shared<LayerPwdUpdate>();
    layer->build();
    return layer;
}

LayerPwdUpdate::LayerPwdUpdate() : DialogFrame(150, kPanelSize) {}

void LayerPwdUpdate::build() {
    const engine::Vec2 c = centre();
    // The callbacks belong to widgets that this layer owns, so they hold it weakly; a strong
    // pointer would keep the layer alive through its own children.
    std::weak_ptr<LayerPwdUpdate> weak = std::static_pointer_cast<LayerPwdUpdate>(shared_from_this());
    account_form::addTitle(*this, "修改密码", {c.x, c.y + kPanelSize.height / 2 - 30});
    account_form::addCloseButton(*this, "texture/login/lr_close.png", c, kPanelSize, [weak] {
        if (auto self = weak.lock()) self->close();
    });
    // The rows differ only in their texts, height and target field. `store` is a small function
    // that writes the text to its field, and it runs only while the panel still exists. The rows
    // sit at 60 and 10 above the centre and 40 below it.
    auto row = [&](const char* label, const char* placeholder, float y, auto store) {
        return account_form::addRow(*this, {label, placeholder, 240, Mode::EmailAddress, 15, true, false},
                                    {c.x + 40, y}, [weak, store](const std::string& text) {
                                        if (auto self = weak.lock()) store(*self, text);
                                    });
    };
    oldBox_ = row("原始密码:", "原始密码", c.y + kRowGap + 10,
                  [](LayerPwdUpdate& self, const std::string& t) { self.old_ = t; });
    newBox_ = row("新密码:", "6~15位数字或密码", c.y + 10,
                  [](LayerPwdUpdate& self, const std::string& t) { self.new_ = t; });
    confirmBox_ = row("确认密码:", "再次输入密码", c.y - kRowGap + 10,
                      [](LayerPwdUpdate& self, const std::string& t) { self.confirm_ = t; });
    confirmBtn_ = account_form::addButton(*this, dialog::kOrangeButton, "确  定", 20, BTN_YELLOW_LAB,
                                          {c.x, c.y - kPanelSize.height / 2 + 35}, [weak] {
                                              if (auto self = weak.lock()) self->updatePwd();
                                          });

    // The link is a plain label; its touch area is a fixed rectangle beside the button.
    const engine::Vec2 linkAt{c.x + (kLinkLeft + kLinkRight) / 2, c.y + (kLinkTop + kLinkBottom) / 2};
    // The button is created without an image, so only its title shows, and its content size sets
    // the area that takes the touch.
    auto link = engine::Button::create();
    link->setContentSize({kLinkRight - kLinkLeft, kLinkTop - kLinkBottom});
    link->setTitleText("忘记密码?");
    link->setTitleFontSize(16);
    link->setTitleColor(kLinkColor);
    link->setPosition(linkAt);
    // The link's blue reads on a dark plate, not on the light frame.
    auto plate = engine::Scale9Sprite::create("texture/common/player_tip.png", {}, {kLinkRight - kLinkLeft, 34});
    plate->setAnchorPoint({0.5f, 0.5f});
    plate->setPosition({linkAt.x, linkAt.y - 2});
    // Plate, link and underline share depth 1, so they are added from back to front. Adding the
    // plate last would put it over the link.
    addChild(plate, 1);
    link->setClickCallback([weak](engine::Widget&) {
        if (auto self = weak.lock()) self->openForgot();
    });
    addChild(link, 1);
    auto underline = display::newTTFLabel("_________", 16, {.color = kLinkColor});
    underline->setAnchorPoint({0.5f, 0.5f});
    underline->setPosition({linkAt.x, linkAt.y - 4});
    addChild(underline, 1);
}

void LayerPwdUpdate::openForgot() {
    // A second tap after the panel has closed would otherwise put another popup on tipLayer.
    if (isClosed()) return;
    if (game.tipLayer) game.tipLayer->addChild(SafeBoxPwdForgot::create(kLoginPasswordMode), kForgotDepth);
    close();
}

void LayerPwdUpdate::updatePwd() {
    auto toastKey = [](const char* key) { utils::showToast(std::string(Language::get(key))); };
    // The account is read again on each press, so the comparison uses what is stored now and not
    // what was stored when the panel opened.
    const auto stored = utils::getAccount();
    std::vector<std::optional<std::string>> texts = {old_, new_};
    // confirm_ has no value until the third box is edited. It is left out of the format check
    // then, and the last check below reports it as a mismatch.
    if (confirm_) texts.push_back(*confirm_);
    if (!utils::checkAccountInputFormat(texts, std::string(Language::get("PWD_OR_ACCOUNT_LEN_WRONG")),
                                        std::string(Language::get("WORNG_INPUT_TYPE"))))
        return;
    const std::string storedPwd = stored ? stored->pwd : "";
    // The order decides which message appears. With "abc123" stored, a wrong old password is
    // reported first. Then a new password of "abc123" counts as no change, and "abc456" repeated
    // as "abc457" fails as a mismatch.
    if (old_ != storedPwd) {
        toastKey("WRONG_BEGIN_PWD");
        return;
    }
    if (new_ == storedPwd) {
        toastKey("NO_CHANGE_PWD");
        return;
    }
    if (!confirm_ || new_ != *confirm_) {
        toastKey("WRONG_SCECOND_PWD");
        return;
    }
    std::weak_ptr<LayerPwdUpdate> weak = std::static_pointer_cast<LayerPwdUpdate>(shared_from_this());
    // The panel stays open until the callback runs. The reply may arrive after the player has
    // closed the panel, and the weak pointer then makes the callback do nothing.
    Net.updatePwd(utils::wholeField(game.player, "uid"), stored ? stored->name : "", new_, [weak] {
        if (auto self = weak.lock()) self->close();
    });
}
