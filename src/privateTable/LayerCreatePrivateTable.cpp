/*
 * Collects the settings of a new private table in one Values record and hands a copy to
 * LayerEstablish. The two text boxes write into the record through pointers, while the six option
 * buttons open a LayerItemSelect whose choice is stored through a member pointer. After a choice
 * the ante and cap are brought back into proportion and the button titles are written again. The
 * table returned by pickedOptions drives the pickers, the titles and the ante and cap rule, so its
 * order matters to all of them.
 */
#include "privateTable/LayerCreatePrivateTable.h"

#include <algorithm>

#include "Constants.h"
#include "LanguageConfig.h"
#include "WordsFilters.h"
#include "const.h"
#include "game.h"
#include "privateTable/LayerEstablish.h"
#include "privateTable/LayerItemSelect.h"
#include "utils/InputCheck.h"
#include "utils/Toast.h"

namespace privateTable {

std::string ownNickname() {
    if (!game.player.is_object()) return "";
    auto it = game.player.find("nickname");
    return it != game.player.end() && it->is_string() ? it->get<std::string>() : "";
}

Values defaultValues() {
    Values v;
    v.roomid = Constants::ROOMID::PRIVATE;
    v.name = ownNickname();
    v.dizhu = 300;
    v.dingzhu = 3000;
    v.kebilunshu = 3;
    v.waittime = 15;
    v.zuixiaoxiedai = 50000;
    v.zuidaluanshu = 30;
    v.payType = 1;
    v.payHour = 5;
    return v;
}

// The order is part of the contract: linkAnteAndCap reads entries 0 and 1 as the ante and cap
// lists, and the dialog pairs entry i with pickedPositions[i] and optionButtons_[i]. The member
// pointer lets the same code read and write a different field for each entry.
const std::vector<PickedOption>& pickedOptions() {
    static const std::vector<PickedOption> options{
        {"DI_ZHU", {100, 300, 500, 1000, 3000}, &Values::dizhu},
        {"DING_ZHU", {1000, 3000, 5000, 10000, 100000}, &Values::dingzhu},
        {"COMPARE_TIME", {2, 3, 4, 5, 6}, &Values::kebilunshu},
        {"WAIT_TIME", {10, 15, 20, 25, 30}, &Values::waittime},
        {"LESS_VM", {50000, 100000, 500000, 1000000, 5000000}, &Values::zuixiaoxiedai},
        {"MOST_TIME", {20, 30, 40, 50, 66, 88}, &Values::zuidaluanshu},
    };
    return options;
}

// Does nothing while the cap is at least ten antes; otherwise it moves the value that was not
// picked. Picking ante 1000 with cap 3000 raises the cap to 10000. Picking cap 5000 with ante 1000
// lowers the ante to 500.
void linkAnteAndCap(Values& v, bool antePicked) {
    const auto& antes = pickedOptions()[0].values;
    const auto& caps = pickedOptions()[1].values;
    if (v.dizhu * 10 <= v.dingzhu) return;
    if (antePicked) {
        auto cap = std::find_if(caps.begin(), caps.end(), [&](std::int64_t c) { return c >= v.dizhu * 10; });
        // With the present lists a cap is always found: the largest ante, 3000, needs 30000, and
        // 100000 covers it. A new ante above 10000 would need a larger cap in the list.
        if (cap != caps.end()) v.dingzhu = *cap;
    } else {
        // The smallest ante is the fallback. It fits the smallest cap as the lists stand, 100 * 10
        // against 1000, so the rule holds after this branch too.
        std::int64_t best = antes.front();
        for (std::int64_t a : antes)
            if (a * 10 <= v.dingzhu) best = std::max(best, a);
        v.dizhu = best;
    }
}

bool isPasswordText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

}  // namespace privateTable

namespace {

constexpr float kColumnLeft = -150, kColumnRight = 150;  // column centres from the box centre
constexpr float kRowTop = 110, kRowStep = 62;
constexpr engine::Size kFieldSize{150, 42};
constexpr engine::Color3B kInk{90, 50, 25};  // text on the light box

std::string withoutBreaks(std::string text) {
    std::erase_if(text, [](char c) { return c == '\n' || c == '\r' || c == '\t'; });
    return text;
}

// Where each of the eight options sits: positions 1-4 left, 5-8 right.
engine::Vec2 slot(engine::Vec2 centre, int position) {
    // Position 6 gives column 1 and row 1, so it lies 190 right of the centre and 48 above it (110
    // - 62).
    const int column = (position - 1) / 4, row = (position - 1) % 4;
    return {centre.x + (column == 0 ? kColumnLeft : kColumnRight) + 40, centre.y + kRowTop - kRowStep * row};
}

}  // namespace

std::shared_ptr<LayerCreatePrivateTable> LayerCreatePrivateTable::create() {
    return std::make_shared<LayerCreatePrivateTable>();
}

LayerCreatePrivateTable::LayerCreatePrivateTable() : DialogFrame(kDim, kBoxSize), values_(privateTable::defaultValues()) {
    const engine::Vec2 c = centre();
    const float top = c.y + kBoxSize.height / 2;
    addText(Language_private::CREATE_TITLE, 26, {200, 34}, {c.x - 150, top - 28})->setColor(kInk);
    addText("ID: " + std::to_string(game.uid.value_or(0)), 18, {200, 30}, {c.x + 180, top - 28},
            engine::TextStyle::HAlign::Right)
        ->setColor(kInk);

    // Labels: positions 1 to 8; 1 and 5 are typed, the rest picked.
    const std::vector<std::pair<int, std::string>> labels{
        {1, Language_private::CREATE_TABLE_NAME},      {2, std::string(Language::get("DI_ZHU"))},
        {3, std::string(Language::get("DING_ZHU"))},   {4, std::string(Language::get("COMPARE_TIME"))},
        {5, std::string(Language::get("TABLE_INVITE_CODE"))}, {6, std::string(Language::get("WAIT_TIME"))},
        {7, std::string(Language::get("LESS_VM"))},    {8, std::string(Language::get("MOST_TIME"))},
    };
    for (const auto& [position, text] : labels) {
        const engine::Vec2 at = slot(c, position);
        addText(text, 18, {100, 30}, {at.x - 130, at.y}, engine::TextStyle::HAlign::Right)->setColor(kInk);
    }

    nameBox_ = addInput(slot(c, 1), &values_.name);
    // The nickname is only displayed here; values_.name already holds it from defaultValues, so a
    // box that was never touched still submits a name.
    nameBox_->setPlaceholder(privateTable::ownNickname());
    passwordBox_ = addInput(slot(c, 5), &values_.pwd);

    // The gaps at 1 and 5 are the typed fields. This list needs one entry for each picked option,
    // in the same order.
    const int pickedPositions[] = {2, 3, 4, 6, 7, 8};
    for (std::size_t i = 0; i < privateTable::pickedOptions().size(); ++i) {
        auto button = addButton(dialog::kBlueButton, "", BTN_BLUE_LAB, slot(c, pickedPositions[i]),
                                [this, i] { openPicker(i); }, 20);
        button->setContentSize(kFieldSize);
        optionButtons_.push_back(button);
    }
    // Runs after the loop because it indexes optionButtons_ by option and needs every button to
    // exist.
    showValues();

    const float buttonsY = c.y - kBoxSize.height / 2 + 40;
    create_ = addButton(dialog::kBlueButton, Language_private::CREATE, BTN_BLUE_LAB, {c.x - 110, buttonsY},
                        [this] { submit(); });
    cancel_ = addButton(dialog::kOrangeButton, Language_private::CANCEL_CREATE, BTN_YELLOW_LAB, {c.x + 110, buttonsY},
                        [this] { close(); });
}

std::shared_ptr<engine::EditBox> LayerCreatePrivateTable::addInput(engine::Vec2 position, std::string* value) {
    auto box = utils::newEditBox(kFieldSize, dialog::kTextBackground);
    box->setMaxLength(kInputMax);
    box->setFontSize(18);
    box->setPosition(position);
    // The box keeps the raw pointer, so value must point at something that lives as long as the
    // box does; both callers pass a field of values_.
    box->setEventCallback([value](engine::EditBox& b, engine::EditBox::EventType event) {
        b.setPlaceholder("");
        if (event == engine::EditBox::EventType::Began) return;
        const std::string cleaned = withoutBreaks(b.text());
        // The text is set again only when a line break or tab was removed, which leaves ordinary
        // typing undisturbed.
        if (cleaned != b.text()) b.setText(cleaned);
        *value = cleaned;
    });
    addChild(box, 1);
    return box;
}

void LayerCreatePrivateTable::showValues() {
    const auto& options = privateTable::pickedOptions();
    for (std::size_t i = 0; i < options.size(); ++i)
        optionButtons_[i]->setTitleText(std::to_string(values_.*(options[i].field)) + " ▼");
}

void LayerCreatePrivateTable::openPicker(std::size_t option) {
    const auto& picked = privateTable::pickedOptions()[option];
    // Both boxes stay disabled while the picker is open. The close step below enables them again,
    // and it runs after a choice as well as after a touch outside.
    nameBox_->setEnabled(false);
    passwordBox_->setEnabled(false);
    // The picker becomes a child of this dialog, so a strong pointer in its callbacks would make
    // the two keep each other alive. shared_from_this also requires the dialog to be owned by a
    // shared_ptr, as create() arranges.
    std::weak_ptr<LayerCreatePrivateTable> weak =
        std::static_pointer_cast<LayerCreatePrivateTable>(shared_from_this());
    auto picker = LayerItemSelect::create(
        std::string(Language::get(picked.label)), picked.values,
        [weak, option](std::int64_t value) {
            auto self = weak.lock();
            if (!self) return;
            const auto& o = privateTable::pickedOptions()[option];
            // The new value must be stored before linkAnteAndCap runs, since that function
            // compares the stored ante and cap.
            self->values_.*(o.field) = value;
            if (o.field == &privateTable::Values::dizhu || o.field == &privateTable::Values::dingzhu)
                privateTable::linkAnteAndCap(self->values_, o.field == &privateTable::Values::dizhu);
            // All titles are rewritten because the link rule may have changed a second field
            // besides the picked one.
            self->showValues();
        },
        [weak] {
            if (auto self = weak.lock()) {
                self->nameBox_->setEnabled(true);
                self->passwordBox_->setEnabled(true);
            }
        });
    addChild(picker, kPickerZ);
}

// The checks run in order and the first failure shows its toast and leaves the dialog open with
// its input. An empty password passes, as isPasswordText is true for empty text.
void LayerCreatePrivateTable::submit() {
    if (values_.name.empty()) {
        utils::showToast(std::string(Language::get("PRIVATE_NAME_IS_NULL")));
        return;
    }
    if (utils::isShield(values_.name).changed) {
        utils::showToast(std::string(Language::get("INPUT_IN_FILTER")));
        return;
    }
    if (!privateTable::isPasswordText(values_.pwd)) {
        utils::showToast(std::string(Language::get("WORNG_INPUT_TYPE2")));
        return;
    }
    // The payment step goes on the shared tip layer and gets its own copy of the values, because
    // this dialog closes right after.
    if (game.tipLayer) game.tipLayer->addChild(LayerEstablish::create(values_), LayerEstablish::kZOrder);
    close();
}
