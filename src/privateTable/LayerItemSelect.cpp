/*
 * Shows one button per value and reports the tapped one through callbacks given by the opener. A
 * tap runs the choice step and then finish, while a touch outside goes to finish directly, so the
 * opener's close step follows in both cases.
 */
#include "privateTable/LayerItemSelect.h"

#include "const.h"

std::shared_ptr<LayerItemSelect> LayerItemSelect::create(const std::string& title,
                                                         const std::vector<std::int64_t>& values, Choice onChoice,
                                                         dialog::Step onClose) {
    return std::make_shared<LayerItemSelect>(title, values, std::move(onChoice), std::move(onClose));
}

LayerItemSelect::LayerItemSelect(const std::string& title, const std::vector<std::int64_t>& values, Choice onChoice,
                                 dialog::Step onClose)
    : DialogFrame(0, {kWidth, 30 + kHeightPerValue * static_cast<float>(values.size())}),
      onChoice_(std::move(onChoice)),
      onClose_(std::move(onClose)) {
    // Must match the height given to DialogFrame above, because the rows are placed from the top
    // edge. Six values give 30 + 6 * 50 = 330.
    const float height = 30 + kHeightPerValue * static_cast<float>(values.size());
    const float top = centre().y + height / 2;
    addText(title, 20, {kWidth - 20, 26}, {centre().x, top - 15})->setColor(dialog::kBoxInk);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::int64_t value = values[i];
        auto button = addButton(dialog::kBlueButton, std::to_string(value), BTN_YELLOW_LAB,
                                {centre().x, top - 30 - kHeightPerValue * (static_cast<float>(i) + 0.5f)},
                                [this, value] {
                                    // Holds the picker alive through both calls, as the choice
                                    // step may release other references to it.
                                    auto keep = shared_from_this();
                                    if (onChoice_) onChoice_(value);
                                    finish();
                                },
                                22);
        button->setContentSize({160, 44});
        buttons_.push_back(button);
    }
}

void LayerItemSelect::finish() {
    if (isClosed()) return;
    auto keep = shared_from_this();
    // The step is moved out before closing, so it no longer depends on the member. Together with
    // the isClosed check this makes it run at most once.
    auto step = std::move(onClose_);
    close();
    if (step) step();
}
