#pragma once
// Three lines of information (account details and the like) over one blue button "确 定",
// which closes the dialog and then runs the step. Taps outside the button do nothing.
// The caller adds it to an overlay node of `game`.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "dialog/DialogFrame.h"

class LayerPopInfo : public dialog::DialogFrame {
public:
    static constexpr std::uint8_t kDim = 150;
    static constexpr engine::Size kBoxSize{450, 250};
    static constexpr float kTextSize = 20;
    static constexpr float kLineSpacing = 35;

    static std::shared_ptr<LayerPopInfo> create(std::optional<std::string> text1 = std::nullopt,
                                                std::optional<std::string> text2 = std::nullopt,
                                                std::optional<std::string> text3 = std::nullopt,
                                                dialog::Step step = nullptr);
    LayerPopInfo(std::optional<std::string> text1, std::optional<std::string> text2,
                 std::optional<std::string> text3, dialog::Step step);

    std::shared_ptr<engine::Button> button() const { return button_; }
    // The three lines, top to bottom (an absent text shows as an empty line).
    const std::array<std::shared_ptr<display::TTFLabel>, 3>& lines() const { return lines_; }

private:
    dialog::Step step_;
    std::shared_ptr<engine::Button> button_;
    std::array<std::shared_ptr<display::TTFLabel>, 3> lines_;
};
