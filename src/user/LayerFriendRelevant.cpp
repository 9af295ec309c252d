/*
 * Builds a confirm popup whose two buttons each run an optional callback and close the dialog, in
 * opposite orders.
 */
#include "user/LayerFriendRelevant.h"

#include "const.h"

std::shared_ptr<LayerFriendRelevant> LayerFriendRelevant::create(dialog::Step cb1, dialog::Step cb2,
                                                                 const std::string& btnText1,
                                                                 const std::string& btnText2, const std::string& text) {
    return std::make_shared<LayerFriendRelevant>(std::move(cb1), std::move(cb2), btnText1, btnText2, text);
}

LayerFriendRelevant::LayerFriendRelevant(dialog::Step cb1, dialog::Step cb2, const std::string& btnText1,
                                         const std::string& btnText2, const std::string& text)
    : DialogFrame(kDim, kPanelSize), cb1_(std::move(cb1)), cb2_(std::move(cb2)) {
    const engine::Vec2 c = centre();
    addText(text, kTextSize, kTextBounds, {c.x, c.y + 35})->setColor(dialog::kBoxInk);
    const float y = buttonRowY();
    // The pairing is crossed: the first label goes with the second callback, so the action for the
    // btnText1 button must be passed as cb2. It runs before close() is called.
    left_ = addButton(dialog::kOrangeButton, btnText1, BTN_YELLOW_LAB, {c.x - dialog::kButtonSpread, y}, [this] {
        if (cb2_) cb2_();
        close();
    });
    // Here close() comes first, so cb1 starts when closing has already been requested.
    right_ = addButton(dialog::kBlueButton, btnText2, BTN_BLUE_LAB, {c.x + dialog::kButtonSpread, y}, [this] {
        close();
        if (cb1_) cb1_();
    });
}
