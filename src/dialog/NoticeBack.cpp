/*
 * Builds the notice in one pass and leaves the rest to two steps and a close rule. The optional
 * arguments pick the layout: a second text centres the first one, and a second label adds the
 * green button and moves the yellow one aside. Button taps run their step before the close rule is
 * consulted.
 */
#include "dialog/NoticeBack.h"

namespace {
constexpr engine::Color3B kBlack{0, 0, 0};
}

std::shared_ptr<NoticeBack> NoticeBack::create(dialog::Step step1, const std::string& text,
                                               std::optional<int> closeRule, std::optional<std::string> label2,
                                               dialog::Step step2, std::optional<std::string> label1,
                                               std::optional<std::string> text2, std::optional<std::string> text3) {
    return std::make_shared<NoticeBack>(std::move(step1), text, closeRule, std::move(label2), std::move(step2),
                                        std::move(label1), std::move(text2), std::move(text3));
}

NoticeBack::NoticeBack(dialog::Step step1, const std::string& text, std::optional<int> closeRule,
                       std::optional<std::string> label2, dialog::Step step2, std::optional<std::string> label1,
                       std::optional<std::string> text2, std::optional<std::string> text3)
    : DialogFrame(kDim, kBoxSize), step1_(std::move(step1)), step2_(std::move(step2)), closeRule_(closeRule) {
    const engine::Vec2 c = centre();

    display::LabelOptions look;
    look.align = text2 ? engine::TextStyle::HAlign::Center : engine::TextStyle::HAlign::Left;
    first_ = display::newTTFLabel(text, kTextSize, look);
    // A 400 point text is scaled by 370 / 400 = 0.925; one of 375 points stays as it is, because
    // scaling starts only above 380.
    if (first_->width() > kFirstTextMaxWidth) first_->setScale(first_->scale() * kFirstTextScaledWidth / first_->width());
    if (text2) {
        first_->setAnchorPoint({0.5f, 1});
        first_->setPosition(c.x, c.y + kFirstTextRise);
    } else {
        first_->setAnchorPoint({0, 1});
        // The left edge is fixed 185 points left of the centre whatever the text's width, so short
        // texts start at the same place as scaled ones.
        first_->setPosition(c.x - kFirstTextScaledWidth / 2, c.y + kFirstTextRise);
    }
    first_->setColor(dialog::kBoxInk);
    addChild(first_, 1);
    if (text2) addText(*text2, kTextSize, kTextBounds, {c.x, c.y - kSecondTextDrop})->setColor(dialog::kBoxInk);
    if (text3) addText(*text3, kTextSize, kTextBounds, {c.x, c.y - kThirdTextDrop})->setColor(dialog::kBoxInk);

    const float y = buttonRowY();
    const bool twoButtons = label2.has_value();
    yellow_ = addButton(kYellowButton, label1.value_or(dialog::kDefaultButtonLabel), kBlack,
                        {twoButtons ? c.x - dialog::kButtonSpread : c.x, y}, [this] {
                            if (step1_) step1_();
                            if (buttonsClose()) close();
                        });
    if (twoButtons) {
        green_ = addButton(kGreenButton, *label2, kBlack, {c.x + dialog::kButtonSpread, y}, [this] {
            if (step2_) step2_();
            if (buttonsClose()) close();
        });
    }
}

void NoticeBack::onOutsideTap() {
    // Step 2 runs here even when there is no green button.
    if (step2_) step2_();
    // Tests whether a rule is present, not its value: a rule of 0 lets the buttons close the
    // dialog but not an outside tap.
    if (!closeRule_) close();
}
