/*
 * Collects an invite code, checks its form locally and posts it to the operator. The field's
 * change event copies the text into typed_, and the claim button passes that to shareReceive(). A
 * waiting layer covers the popup from the post until the reply. The reply handler works without
 * the popup: an accepted claim is credited even if it has closed, and only the popup's own steps
 * are skipped then.
 */
#include "dialog/LayerShareDialog.h"

#include <algorithm>

#include "HttpUtils.h"
#include "Http_url_config.h"
#include "Tag.h"
#include "utils/UILoading.h"
#include "config_extend.h"
#include "const.h"
#include "dialog/DialogFrame.h"
#include "game.h"
#include "net/Net.h"
#include "utils/InputCheck.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

using nlohmann::json;

namespace dialog {

namespace {

constexpr engine::Size kPanel{380, 320};
constexpr std::uint8_t kShade = 120;

// Accepts exactly eight ASCII digits: "01234567" passes, while "1234567" and "1234567a" fail.
bool isCode(const std::string& text) {
    return text.size() == LayerShareDialog::kCodeLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What a rewarded claim changes, whether or not the popup is still open.
void credit(const json& reply, const LayerShareDialog::Completion& completion) {
    std::int64_t gold = 0;
    // A missing or non-integer amount counts as 0; the completion and the refreshes below still
    // run.
    if (auto it = reply.find("gold"); it != reply.end() && it->is_number_integer()) gold = it->get<std::int64_t>();
    const std::int64_t had = utils::ownGold().value_or(0);
    // With 500 owned and 200 credited, "vm" becomes 700 at once. Zero or negative amounts leave it
    // alone.
    std::int64_t now = 0;
    // An amount that would not fit leaves the figure to the wealth refresh below.
    if (gold > 0 && !__builtin_add_overflow(had, gold, &now)) game.player["vm"] = now;
    // The local figure is set first, so a completion that reads the player's gold sees the new
    // amount; the refreshes follow.
    if (completion) completion(gold);
    utils::updateMyInfo();
    Net.updateUserGold();
}

}  // namespace

std::shared_ptr<LayerShareDialog> LayerShareDialog::create(Completion completion) {
    auto popup = std::make_shared<LayerShareDialog>(std::move(completion));
    popup->build();
    return popup;
}

LayerShareDialog::LayerShareDialog(Completion completion)
    : PanelPopup(kPanel, "提示", kShade), completion_(std::move(completion)) {}

void LayerShareDialog::build() {
    auto inner = engine::Scale9Sprite::create(kTextBackground, {}, {350, 170});
    inner->setPosition({kPanel.width / 2, kPanel.height / 2 + 10});
    panel()->addChild(inner, 1);

    close_ = engine::Button::create("texture/login/lr_close.png");
    close_->setContentSize({48, 48});
    close_->setPosition({kPanel.width - 18, kPanel.height - 18});
    close_->setName("close");
    close_->setClickCallback([this](engine::Widget&) { closePopup(); });
    panel()->addChild(close_, 2);

    field_ = engine::EditBox::create({240, 40}, "texture/common/input_white_bg.png", {10, 10, 10, 10});
    field_->setPlaceholder("请输入邀请码");
    field_->setMaxLength(kCodeLength);
    field_->setInputMode(engine::EditBox::InputMode::EmailAddress);
    field_->setInputFlag(engine::EditBox::InputFlag::InitialCapsAllCharacters);
    field_->setFontName(std::string(INPUT_FONT));
    field_->setFontSize(INPUT_FONTSIZE);
    utils::greyUntilChanged(*field_);
    field_->setPosition({kPanel.width / 2, kPanel.height / 2 + 10});
    field_->setName("code");
    // typed_ changes only on this event, so the placeholder never reaches it and an untouched
    // field claims with an empty text.
    field_->setEventCallback([this](engine::EditBox& box, engine::EditBox::EventType event) {
        if (event != engine::EditBox::EventType::Changed) return;
        typed_ = box.text();
        utils::showAsTyped(box);
    });
    panel()->addChild(field_, 3);

    cancel_ = addButton("取消", {kPanel.width / 2 - 95, 45}, kButtonSize, [this] { closePopup(); }, "cancel");
    cancel_->setTitleColor(BTN_BLUE_LAB);
    claim_ = addButton("领取奖励", {kPanel.width / 2 + 95, 45}, kButtonSize, [this] { shareReceive(typed_); }, "claim");
    claim_->loadTextures(kOrangeButton);
    claim_->setTitleColor(BTN_YELLOW_LAB);
}

void LayerShareDialog::shareReceive(const std::string& text) {
    // Empty text would fail isCode() too; it is tested first to get its own message.
    if (text.empty()) {
        utils::showToast("输入的邀请码不能为空");
        return;
    }
    if (!isCode(text)) {
        utils::showToast("输入的邀请码不合法");
        return;
    }
    // Carries a tag so that removeWaiting() can find it again without a stored pointer.
    UILoading::create(*this, UILoading::Params{"正在验证中..."}, TAG::WAITING, kWaitingDepth);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // Copied out of the popup, since the reply may arrive after the popup and its member are gone.
    Completion completion = completion_;
    utils::post(
        httpUrl("YAOQINTMA_URL"), json{{"user_id", utils::ownUid().value_or(0)}, {"code", text}},
        [weak, completion](const engine::HttpResponse& event) {
            auto self = std::static_pointer_cast<LayerShareDialog>(weak.lock());
            // Comes before the completion test, so a request that failed also takes the waiting
            // layer away.
            if (self) self->removeWaiting();
            if (!event.completed()) return;
            const utils::HttpReply reply = utils::readHttpReply(event.body);
            if (reply.kind == utils::HttpReplyKind::Refused) {
                utils::showToast(reply.text);
            } else if (reply.kind == utils::HttpReplyKind::Accepted) {
                credit(reply.data, completion);
                // Closes only after the credit, and only if the popup still exists.
                if (self) self->closePopup();
            }
        },
        utils::HTTP_POST_TIMEOUT);
}

void LayerShareDialog::removeWaiting() {
    if (auto waiting = getChildByTag(TAG::WAITING)) waiting->removeFromParent();
}

void LayerShareDialog::closePopup() {
    // A button callback owned by this popup may be what called here, so the popup is held until
    // the function returns.
    auto keep = shared_from_this();
    // The parent test makes a second call do nothing.
    if (parent()) removeFromParent();
}

}  // namespace dialog
