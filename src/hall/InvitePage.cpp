/*
 * Builds the invite page and handles its actions: entering an invite code, copying the invitation
 * and opening the share sheet. The layout runs downwards from the title, through a box with two
 * numbered steps, to the reward rules. Button callbacks reach the page through a weak pointer, and
 * popups are added to the screen, also held weakly, so neither page nor screen is kept alive by
 * them. A rewarded code is recorded in game.isFillIncode, which decides whether a page built later
 * shows the code button.
 */
#include "hall/InvitePage.h"

#include <engine/Sprite.h>

#include "JavaUtils.h"
#include "LanguageConfig.h"
#include "config.h"
#include "config_extend.h"
#include "const.h"
#include "dialog/DialogFrame.h"
#include "dialog/LayerShare.h"
#include "dialog/LayerShareDialog.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hall/ListScreenFrame.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"
#include "utils/UserSettings.h"

namespace {

constexpr float kTitleDrop = 40, kBoxHeight = 165, kStepGap = 70;
constexpr engine::Color3B kInk{90, 50, 20}, kRuleInk{255, 240, 200};

std::shared_ptr<display::TTFLabel> label(const std::string& text, float size, engine::Vec2 at, engine::Vec2 anchor,
                                         engine::Color3B colour) {
    display::LabelOptions look;
    look.color = colour;
    auto l = display::newTTFLabel(text, size, look);
    l->setAnchorPoint(anchor);
    l->setPosition(at);
    return l;
}

// Without a login the uid is absent and the text carries 0 in its place.
std::string inviteText() { return Language::format("SHARE_CONTENT", std::to_string(utils::ownUid().value_or(0))); }

}  // namespace

// Building is a separate step because build calls weak_from_this, which yields an empty pointer
// until make_shared has finished.
std::shared_ptr<InvitePage> InvitePage::create(engine::Size content, std::weak_ptr<engine::Node> screen) {
    auto page = std::make_shared<InvitePage>(std::move(screen));
    page->build(content);
    return page;
}

InvitePage::InvitePage(std::weak_ptr<engine::Node> screen) : screen_(std::move(screen)) {}

void InvitePage::build(engine::Size content) {
    setContentSize(content);
    setName("invitePage");
    const float top = content.height - kTitleDrop;
    auto title = engine::Sprite::create("texture/task/share/title.png", {300, 50});
    title->setPosition({content.width / 2, top});
    addChild(title);
    // The task screen's own scale: its backdrop is stretched to the screen's width.
    const float screenScale = static_cast<float>(CONFIG_SCREEN_WIDTH) / static_cast<float>(CONFIG_SCREEN_WIDTH_R);

    std::weak_ptr<engine::Node> weak = weak_from_this();
    // Locks the page at the moment of the tap; if the page is gone the result is null and the
    // callback does nothing.
    auto self = [weak] { return std::static_pointer_cast<InvitePage>(weak.lock()); };
    // When either condition fails codeButton_ stays null, and code that uses it has to allow for
    // that.
    if (GAME_CHANNEL_ID == kMainChannel && game.isFillIncode == 0) {
        codeButton_ = engine::Button::create("texture/login/signin_btn.png");
        codeButton_->setScale9Enabled(true);
        codeButton_->setContentSize({140, 50});
        codeButton_->setTitleText("填写邀请码");
        codeButton_->setTitleFontSize(20);
        codeButton_->setPosition({content.width - 90, top});
        codeButton_->setName("inviteCode");
        hall::dimWhilePressed(*codeButton_);
        // On a narrow screen the title row shrinks with the screen, so the button fits beside it.
        if (screenScale < 1) {
            title->setScale(screenScale);
            codeButton_->setScale(screenScale);
        }
        codeButton_->setClickCallback([self](engine::Widget&) {
            if (auto s = self()) s->openCodePopup();
        });
        addChild(codeButton_, 2);
    }

    const float boxWidth = content.width - 30;
    // The vertical positions hang together: with a content height of 400, top is 360 and boxTop
    // 320, the box reaches down to 155, and the three rules sit at 130, 100 and 70. Changing
    // kBoxHeight moves the rules along with it.
    const float boxTop = top - 40;
    auto box = engine::Scale9Sprite::create("texture/task/share/bg_3.png", {10, 10, 10, 10}, {boxWidth, kBoxHeight});
    box->setAnchorPoint({0.5f, 1});
    box->setPosition({content.width / 2, boxTop});
    addChild(box);
    // One row of the box, with the method its button calls, so both steps share the layout code
    // below.
    struct Step {
        const char* number;
        const char* text;
        const char* button;
        const char* name;
        void (InvitePage::*action)();
    };
    const Step steps[] = {
        {"1", "复制邀请地址给你的好友", "立即复制", "copy", &InvitePage::copyInvite},
        {"2", "将邀请地址分享到社交网站", "立即分享", "share", &InvitePage::openShare},
    };
    // Rows are placed in the box's own coordinates: the first at 165 - 45 = 120, the second one
    // kStepGap lower at 50. A third step would land at -20, below the box, unless kBoxHeight
    // grows.
    float y = kBoxHeight - 45;
    for (const Step& step : steps) {
        box->addChild(label(step.number, 30, {30, y}, {0.5f, 0.5f}, {150, 70, 0}));
        box->addChild(label(step.text, 22, {60, y}, {0, 0.5f}, kInk));
        auto button = engine::Button::create(dialog::kOrangeButton);
        button->setScale9Enabled(true);
        button->setContentSize({140, 50});
        button->setTitleText(step.button);
        button->setTitleFontSize(22);
        button->setTitleColor(BTN_YELLOW_LAB);
        button->setPosition({boxWidth - 90, y});
        button->setName(step.name);
        hall::dimWhilePressed(*button);
        // Copied out of the table because the callback outlives the local steps array.
        auto action = step.action;
        button->setClickCallback([self, action](engine::Widget&) {
            // A shared_ptr has no ->* operator, hence the raw pointer; s keeps the page alive
            // during the call.
            if (auto s = self()) (s.get()->*action)();
        });
        box->addChild(button, 1);
        (step.action == &InvitePage::copyInvite ? copy_ : share_) = button;
        y -= kStepGap;
    }

    const char* rules[] = {"1.每邀请一人您即可获得5万金币，被邀请人也获得5万金币。",
                           "2.被邀请人每购买金币,系统额外赠送其购买金额的10%金币奖励给你。",
                           "例如：您的邀请人今日充值100元，您将在次日获得30万金币奖励。"};
    float ruleY = boxTop - kBoxHeight - 25;
    for (const char* rule : rules) {
        addChild(label(rule, 18, {25, ruleY}, {0, 0.5f}, kRuleInk));
        ruleY -= 30;
    }
}

// Does nothing once the screen is gone. The popup's callback holds the button weakly and not the
// page, so the reward is still recorded and the toast shown if the page has closed meanwhile;
// hiding the button is then skipped.
void InvitePage::openCodePopup() {
    auto screen = screen_.lock();
    if (!screen) return;
    std::weak_ptr<engine::Button> button = codeButton_;
    screen->addChild(dialog::LayerShareDialog::create([button](std::int64_t) {
                         game.isFillIncode = 1;
                         utils::setExtensionCode();
                         if (auto b = button.lock()) b->setVisible(false);
                         utils::showToast(kRewardText);
                     }),
                     kPopupDepth);
}

void InvitePage::copyInvite() {
    utils::showToast("复制成功，您可以粘贴发送给好友~");
    utils::copyByJava(inviteText());
}

// Wrapping one side in std::string makes the comparison go by characters, not by pointer. A
// version equal to VERSION_PAY_HOST passes; only a lower one gets the upgrade toast and no sheet.
void InvitePage::openShare() {
    // Version names compare as text, as the packages name them.
    if (VERSION_HOST < std::string(VERSION_PAY_HOST)) {
        utils::showToast("请升级到新版本使用此功能");
        return;
    }
    // The sheet goes on the screen, not on this page, so kPopupDepth ranks it among the screen's
    // children.
    if (auto screen = screen_.lock()) screen->addChild(dialog::LayerShare::create(), kPopupDepth);
}
