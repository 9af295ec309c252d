#pragma once
// The two-button confirm popup that friend requests and game invitations open: text over
// two buttons on a lightly dimmed layer. The left button shows btnText1, runs cb2 when given
// and closes; the right one shows btnText2, closes and runs cb1 when given. The caller adds
// it to its parent.

#include <memory>
#include <string>

#include "dialog/DialogFrame.h"

class LayerFriendRelevant : public dialog::DialogFrame {
public:
    static constexpr std::uint8_t kDim = 80;
    static constexpr engine::Size kPanelSize{400, 240};
    static constexpr engine::Size kTextBounds{340, 80};
    static constexpr float kTextSize = 22;

    static std::shared_ptr<LayerFriendRelevant> create(dialog::Step cb1, dialog::Step cb2, const std::string& btnText1,
                                                       const std::string& btnText2, const std::string& text);
    LayerFriendRelevant(dialog::Step cb1, dialog::Step cb2, const std::string& btnText1, const std::string& btnText2,
                        const std::string& text);

    std::shared_ptr<engine::Button> leftButton() const { return left_; }
    std::shared_ptr<engine::Button> rightButton() const { return right_; }

private:
    dialog::Step cb1_, cb2_;
    std::shared_ptr<engine::Button> left_, right_;
};
