#pragma once
// The option picker of the creation dialog: a title and one button per value. Tapping a value
// runs the choice step with it, then the close step; a touch outside runs the close step.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialog/DialogFrame.h"

class LayerItemSelect : public dialog::DialogFrame {
public:
    using Choice = std::function<void(std::int64_t value)>;
    static constexpr float kWidth = 400;
    static constexpr float kHeightPerValue = 50;

    static std::shared_ptr<LayerItemSelect> create(const std::string& title, const std::vector<std::int64_t>& values,
                                                   Choice onChoice, dialog::Step onClose);
    LayerItemSelect(const std::string& title, const std::vector<std::int64_t>& values, Choice onChoice,
                    dialog::Step onClose);

    const std::vector<std::shared_ptr<engine::Button>>& valueButtons() const { return buttons_; }

protected:
    void onOutsideTap() override { finish(); }

private:
    void finish();

    Choice onChoice_;
    dialog::Step onClose_;
    std::vector<std::shared_ptr<engine::Button>> buttons_;
};
