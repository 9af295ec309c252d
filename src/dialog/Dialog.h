#pragma once
// A one-line notice, left-aligned, with one button "确  认"; the button and an outside tap
// close it. Nothing opens it today; the caller adds it to an overlay node of `game`.

#include <memory>
#include <string>

#include "dialog/DialogFrame.h"

class Dialog : public dialog::DialogFrame {
public:
    static constexpr std::uint8_t kDim = 150;
    static constexpr engine::Size kBoxSize{400, 250};
    static constexpr float kTextSize = 22;
    static constexpr float kTextInset = 20;  // from the box's left edge
    static constexpr const char* kButtonLabel = "确  认";

    static std::shared_ptr<Dialog> create(const std::string& text = "");
    explicit Dialog(const std::string& text);

    std::shared_ptr<engine::Button> button() const { return button_; }
    std::shared_ptr<display::TTFLabel> textLabel() const { return text_; }

protected:
    void onOutsideTap() override { close(); }

private:
    std::shared_ptr<engine::Button> button_;
    std::shared_ptr<display::TTFLabel> text_;
};
