/*
 * Builds a prompt of one to three texts with one or two buttons and runs the caller's steps. Each
 * button runs its own step and then afterButton, which decides on closing; a tap outside counts as
 * the second choice and runs cb2_. The steps run before any closing, and either may be empty.
 */
#include "startupdate/DialogBack.h"

#include "startupdate/StartupTexts.h"

namespace startupdate {

namespace {

constexpr engine::Size kContentBox{390, 200};
constexpr float kContentRise = 25;
constexpr float kTipRise = 20;
constexpr float kTip2Drop = 30;
constexpr float kTip3Drop = 60;
constexpr engine::Size kWrap{380, 195};
constexpr float kTextSize = 20;
constexpr float kButtonDrop = 105;
constexpr float kButtonShift = 90;
constexpr engine::Color3B kBlack{0, 0, 0};

}  // namespace

std::shared_ptr<DialogBack> DialogBack::create(dialog::Step cb, const std::string& tip,
                                               std::optional<std::string> btnname2, dialog::Step cb2,
                                               std::optional<int> notClose, std::optional<std::string> btnname1,
                                               std::optional<std::string> tip2, std::optional<std::string> tip3) {
    return std::make_shared<DialogBack>(std::move(cb), tip, std::move(btnname2), std::move(cb2), notClose,
                                        std::move(btnname1), std::move(tip2), std::move(tip3));
}

DialogBack::DialogBack(dialog::Step cb, const std::string& tip, std::optional<std::string> btnname2, dialog::Step cb2,
                       std::optional<int> notClose, std::optional<std::string> btnname1,
                       std::optional<std::string> tip2, std::optional<std::string> tip3)
    : DialogFrame(kDim, kPanelSize), cb_(std::move(cb)), cb2_(std::move(cb2)), notClose_(notClose) {
    const engine::Vec2 c = centre();
    auto content = engine::Scale9Sprite::create(dialog::kTextBackground, {}, kContentBox);
    content->setContentSize(kContentBox);
    content->setAnchorPoint({0.5f, 0.5f});
    content->setPosition({c.x, c.y + kContentRise});
    addChild(content);

    addText(tip, kTextSize, {}, {c.x, c.y + kTipRise});
    if (tip2) addText(*tip2, kTextSize, kWrap, {c.x, c.y - kTip2Drop});
    if (tip3) addText(*tip3, kTextSize, kWrap, {c.x, c.y - kTip3Drop});

    const float y = c.y - kButtonDrop;
    const std::string yellowLabel = btnname1.value_or(std::string(LoadingLanguage::OK));
    // A lone button sits in the centre; with a second one the pair stands 90 units to either side
    // of it.
    yellow_ = addButton(kYellowButton, yellowLabel, kBlack, {btnname2 ? c.x - kButtonShift : c.x, y}, [this] {
        if (cb_) cb_();
        afterButton();
    });
    // Without a second label green_ stays null, and cb2_ can then be reached only by a tap
    // outside.
    if (btnname2) {
        green_ = addButton(kGreenButton, *btnname2, kBlack, {c.x + kButtonShift, y}, [this] {
            if (cb2_) cb2_();
            afterButton();
        });
    }
}

void DialogBack::afterButton() {
    // An absent notClose_ closes on a button and on an outside tap, 0 closes on a button only, and
    // any other value on neither, leaving the closing to the caller.
    if (!notClose_ || *notClose_ == 0) close();
}

void DialogBack::onOutsideTap() {
    // While this flag is set the tap is swallowed whole: cb2_ does not run either.
    if (outsideIgnored_) return;
    if (cb2_) cb2_();
    // This tests whether a value is present, not what it is, so 0 keeps the dialog open here.
    if (!notClose_) close();
}

}  // namespace startupdate
