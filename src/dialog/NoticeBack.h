#pragma once
// A notice with up to three texts and one or two buttons.
//
//   first text    centred when a second text is given, else left-aligned; hangs from 110
//                 points above the screen centre; scaled down to 370 points when wider than 380
//   second/third  centred 30 and 60 points below the screen centre
//   yellow button label 1 (default "确 定"); tap: step 1, then close under the close rule
//   green button  shown when label 2 is given; tap: step 2 when given, then close under the rule
//   outside tap   step 2 when given; close only when the close rule is absent
//
// Close rule: absent (or false) and 0 let the buttons close the dialog; only absent lets an
// outside tap close it; 1 or more (or true) keeps it open.

#include <memory>
#include <optional>
#include <string>

#include "dialog/DialogFrame.h"

class NoticeBack : public dialog::DialogFrame {
public:
    static constexpr std::uint8_t kDim = 150;
    static constexpr engine::Size kBoxSize{420, 280};
    static constexpr engine::Size kTextBounds{380, 195};
    static constexpr float kTextSize = 20;
    static constexpr float kFirstTextRise = 110;
    static constexpr float kFirstTextMaxWidth = 380;
    static constexpr float kFirstTextScaledWidth = 370;
    static constexpr float kSecondTextDrop = 30;
    static constexpr float kThirdTextDrop = 60;
    static constexpr const char* kYellowButton = "splash/button_yellow.png";
    static constexpr const char* kGreenButton = "splash/button_green.png";

    static std::shared_ptr<NoticeBack> create(dialog::Step step1, const std::string& text,
                                              std::optional<int> closeRule = std::nullopt,
                                              std::optional<std::string> label2 = std::nullopt,
                                              dialog::Step step2 = nullptr,
                                              std::optional<std::string> label1 = std::nullopt,
                                              std::optional<std::string> text2 = std::nullopt,
                                              std::optional<std::string> text3 = std::nullopt);
    NoticeBack(dialog::Step step1, const std::string& text, std::optional<int> closeRule,
               std::optional<std::string> label2, dialog::Step step2, std::optional<std::string> label1,
               std::optional<std::string> text2, std::optional<std::string> text3);

    std::shared_ptr<engine::Button> yellowButton() const { return yellow_; }
    std::shared_ptr<engine::Button> greenButton() const { return green_; }  // nullptr without label 2
    std::shared_ptr<display::TTFLabel> firstText() const { return first_; }

protected:
    void onOutsideTap() override;

private:
    bool buttonsClose() const { return !closeRule_ || *closeRule_ == 0; }

    dialog::Step step1_, step2_;
    std::optional<int> closeRule_;
    std::shared_ptr<engine::Button> yellow_, green_;
    std::shared_ptr<display::TTFLabel> first_;
};
