#pragma once
// The start-up dialog (420 x 280 over black at alpha 150): a text `tip` with up to two more
// lines, a yellow button (cb, label btnname1 or "确 定") and, with btnname2, a green one
// (cb2). It is a dialog of its own beside the common DialogBack of the dialog folder.
//
//   notClose   buttons close it   outside tap closes it   outside tap runs cb2
//   absent     yes                yes                     yes
//   0          yes                no                      yes
//   other      no                 no                      yes
//
// The caller adds it to `tipLayer` of `game`.

#include <memory>
#include <optional>
#include <string>

#include "dialog/DialogFrame.h"

namespace startupdate {

class DialogBack : public dialog::DialogFrame {
public:
    static constexpr std::uint8_t kDim = 150;
    static constexpr engine::Size kPanelSize{420, 280};
    static constexpr const char* kYellowButton = "splash/button_yellow.png";
    static constexpr const char* kGreenButton = "splash/button_green.png";

    static std::shared_ptr<DialogBack> create(dialog::Step cb, const std::string& tip,
                                              std::optional<std::string> btnname2 = std::nullopt,
                                              dialog::Step cb2 = nullptr, std::optional<int> notClose = std::nullopt,
                                              std::optional<std::string> btnname1 = std::nullopt,
                                              std::optional<std::string> tip2 = std::nullopt,
                                              std::optional<std::string> tip3 = std::nullopt);
    DialogBack(dialog::Step cb, const std::string& tip, std::optional<std::string> btnname2, dialog::Step cb2,
               std::optional<int> notClose, std::optional<std::string> btnname1, std::optional<std::string> tip2,
               std::optional<std::string> tip3);

    std::shared_ptr<engine::Button> yellowButton() const { return yellow_; }
    std::shared_ptr<engine::Button> greenButton() const { return green_; }  // nullptr without btnname2
    // A dialog whose choice must be made with a button: taps outside do nothing at all.
    void ignoreOutsideTaps() { outsideIgnored_ = true; }

protected:
    void onOutsideTap() override;

private:
    void afterButton();

    dialog::Step cb_, cb2_;
    std::optional<int> notClose_;
    bool outsideIgnored_ = false;
    std::shared_ptr<engine::Button> yellow_, green_;
};

}  // namespace startupdate
