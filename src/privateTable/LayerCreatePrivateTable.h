#pragma once
// The creation dialog of a private table: name, stakes, rules and password, each picked from
// its value list or typed, then handed to the payment step (LayerEstablish).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialog/DialogFrame.h"
#include "engine/EditBox.h"
#include "privateTable/PrivateCreation.h"

namespace privateTable {

std::string ownNickname();  // "" when the player record has none

// Every creation starts from these (the name: the own nickname).
Values defaultValues();

// The picked options: the label's Language key, the value list and the field it sets.
struct PickedOption {
    const char* label;
    std::vector<std::int64_t> values;
    std::int64_t Values::*field;
};
const std::vector<PickedOption>& pickedOptions();

// Ante and cap move together: after the ante is picked the cap rises to the first cap of at
// least ten antes; after the cap is picked the ante drops to the largest of at most a tenth.
void linkAnteAndCap(Values& values, bool antePicked);

// True for a password of ASCII letters and digits only (an empty one too).
bool isPasswordText(const std::string& text);

}  // namespace privateTable

class LayerCreatePrivateTable : public dialog::DialogFrame {
public:
    static constexpr std::uint8_t kDim = 150;
    static constexpr engine::Size kBoxSize{600, 390};
    static constexpr std::size_t kInputMax = 20;
    static constexpr int kPickerZ = 99;

    static std::shared_ptr<LayerCreatePrivateTable> create();
    LayerCreatePrivateTable();

    const privateTable::Values& values() const { return values_; }
    std::shared_ptr<engine::EditBox> nameBox() const { return nameBox_; }
    std::shared_ptr<engine::EditBox> passwordBox() const { return passwordBox_; }
    // The option buttons in the order of pickedOptions().
    const std::vector<std::shared_ptr<engine::Button>>& optionButtons() const { return optionButtons_; }
    std::shared_ptr<engine::Button> createButton() const { return create_; }
    std::shared_ptr<engine::Button> cancelButton() const { return cancel_; }

protected:
    void onOutsideTap() override { close(); }

private:
    std::shared_ptr<engine::EditBox> addInput(engine::Vec2 position, std::string* value);
    void openPicker(std::size_t option);
    void showValues();
    void submit();

    privateTable::Values values_;
    std::shared_ptr<engine::EditBox> nameBox_, passwordBox_;
    std::vector<std::shared_ptr<engine::Button>> optionButtons_;
    std::shared_ptr<engine::Button> create_, cancel_;
};
