/*
 * Builds a dialog that shows the stored play record as a scrolled column of text rows, all of it
 * in the constructor. The stored array is walked from back to front, each entry is checked and
 * turned into one or two row nodes, and the finished rows are then stacked downward inside the
 * scroll view. Positions are worked out only once all rows exist, because the container's height
 * is the sum of theirs. The record is read once, so an entry stored while the dialog is open does
 * not appear in it.
 */
#include "privateTable/LayerPrivateRecord.h"

#include <ctime>

#include "Constants.h"
#include "const.h"
#include "engine/Json.h"
#include "engine/Sprite.h"
#include "framework_extend/StringHelpers.h"
#include "utils/PlayRecord.h"

using nlohmann::json;

namespace {

constexpr engine::Size kListSize{460, 250};
constexpr engine::Color3B kWhite{255, 255, 255}, kGreen{0, 255, 0}, kGrey{200, 200, 200}, kYellow{255, 255, 0},
    kRed{255, 0, 0};
constexpr float kPadding = 4;

// A missing or non-text element reads as an empty string, so a malformed name leaves a gap in the
// row instead of throwing.
std::string textAt(const json& entry, std::size_t i) {
    return entry.size() > i && entry[i].is_string() ? entry[i].get<std::string>() : "";
}

// Gives nothing for a missing or non-numeric element. A float is cut toward zero, so 2.9 reads as
// 2.
std::optional<std::int64_t> numberAt(const json& entry, std::size_t i) {
    if (entry.size() <= i || !entry[i].is_number()) return std::nullopt;
    return entry[i].is_number_float() ? static_cast<std::int64_t>(entry[i].get<double>()) : entry[i].get<std::int64_t>();
}

// A row of text whose height is `lines` lines.
engine::NodePtr textRow(const std::string& text, engine::Color3B colour, int lines, float width = kListSize.width,
                        float x = 0) {
    auto row = engine::Node::create();
    // Two lines give 20 * 2 + 4 = 44 units; the padding is split evenly above and below the text.
    const float height = LayerPrivateRecord::kLineHeight * static_cast<float>(lines) + kPadding;
    row->setContentSize({kListSize.width, height});
    row->setName("row");
    display::LabelOptions look;
    look.color = colour;
    auto label = display::newTTFLabel(text, LayerPrivateRecord::kTextSize, look);
    // The label hangs from its top left corner, so the text starts at the row's upper edge however
    // many lines it has.
    label->setAnchorPoint({0, 1});
    label->setPosition({x + 6, height - kPadding / 2});
    row->addChild(label);
    (void)width;
    return row;
}

}  // namespace

std::string LayerPrivateRecord::timeOfDay(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // A time that cannot be converted gives an empty text, and the row then shows empty brackets.
    if (!localtime_r(&t, &local)) return "";
    char text[16] = {};
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

std::shared_ptr<LayerPrivateRecord> LayerPrivateRecord::create() { return std::make_shared<LayerPrivateRecord>(); }

LayerPrivateRecord::LayerPrivateRecord() : DialogFrame(kDim, kBoxSize) {
    const engine::Vec2 c = centre();
    const float top = c.y + kBoxSize.height / 2;
    // The yellow title reads on a dark plate across the top of the light box.
    auto plate = engine::Scale9Sprite::create("texture/common/player_tip.png", {}, {180, 44});
    plate->setAnchorPoint({0.5f, 0.5f});
    plate->setPosition({c.x, top - 28});
    addChild(plate, 1);
    auto title = addText(kTitle, 30, {300, 40}, {c.x, top - 28});
    title->setColor({254, 227, 42});
    close_ = addButton(dialog::kOrangeButton, "X", BTN_YELLOW_LAB, {c.x + kBoxSize.width / 2 - 28, top - 28},
                       [this] { close(); }, 22);
    close_->setContentSize({40, 40});

    std::vector<engine::NodePtr> rows;
    const json record = utils::getPlayRecord();
    // The last stored entry comes first and so ends up at the top. A record that is not an array
    // leaves the list empty.
    if (record.is_array())
        for (auto it = record.rbegin(); it != record.rend(); ++it) addEntry(*it, rows);

    list_ = engine::ScrollView::create(kListSize);
    list_->setPosition({c.x - kListSize.width / 2, c.y - kBoxSize.height / 2 + 20});
    // White, yellow and red rows read on a dark ground.
    auto ground = engine::LayerColor::create({30, 18, 10, 255}, {kListSize.width + 10, kListSize.height + 10});
    ground->setPosition({c.x - kListSize.width / 2 - 5, c.y - kBoxSize.height / 2 + 15});
    addChild(ground, 0);
    float height = 0;
    for (const auto& row : rows) height += row->contentSize().height;
    // The container is never shorter than the view. With 100 units of rows it stays 250 high and
    // stacking starts at 250, which keeps a short record at the top rather than the bottom.
    list_->setInnerContainerSize({kListSize.width, std::max(height, kListSize.height)});
    float y = std::max(height, kListSize.height);
    for (const auto& row : rows) {
        // y is the lower edge of the row being placed, so the height comes off first: rows of 44
        // and 24 under a top of 250 land at 206 and 182.
        y -= row->contentSize().height;
        row->setPosition({0, y});
        list_->innerContainer().addChild(row);
    }
    list_->jumpToTop();
    addChild(list_, 1);
}

// Elements 0 and 1 are the kind and the time; the rest depends on the kind. Rows are gathered
// locally and reach `out` only at the end, so a rejected entry adds nothing to the list.
bool LayerPrivateRecord::addEntry(const json& entry, std::vector<engine::NodePtr>& out) const {
    if (!entry.is_array() || entry.size() < 2) return false;
    const auto kind = numberAt(entry, 0);
    const auto time = numberAt(entry, 1);
    if (!kind || !time) return false;
    const std::string when = timeOfDay(*time);
    std::vector<engine::NodePtr> rows;
    if (*kind == Constants::CHAT_TYPE::INPUT || *kind == Constants::CHAT_TYPE::WORDS) {
        if (entry.size() < 4) return false;
        // The wrapped text's line count sets the row height: three lines of text make a row of
        // four, 84 units high.
        const auto [lines, count] = stringex::splitTextLines(textAt(entry, 3), kLineWidth);
        // Two lines for the header and the first line of text, one more per further line.
        rows.push_back(textRow("[当前][" + when + "]\n" + textAt(entry, 2) + " : " + lines + "\n", kWhite,
                               1 + std::max(count, 1)));
    } else if (*kind == 4) {
        // numberAt checks the length itself, so it may run before the size test. Only a gain is
        // yellow; zero is red like a loss.
        const auto change = numberAt(entry, 3);
        if (entry.size() < 4 || !change) return false;
        rows.push_back(textRow("[系统][" + when + "]\n" + textAt(entry, 2) + "\n", *change > 0 ? kYellow : kRed, 2));
    } else if (*kind == 3) {
        if (entry.size() < 3 || !entry[2].is_array()) return false;
        std::string names, changes;
        int count = 0;
        for (const json& result : entry[2]) {
            // Malformed results are skipped without being counted, so `count` stays equal to the
            // number of lines in both columns.
            if (!result.is_array() || result.size() < 3) continue;
            const auto change = numberAt(result, 2);
            // The line break goes before every item but the first. Names and changes get one line
            // each per result, which keeps a player's figure level with the name; an unreadable
            // figure becomes "0" for the same reason.
            names += (count ? "\n" : "") + textAt(result, 0);
            changes += (count ? "\n" : "") + (change ? std::to_string(*change) : std::string("0"));
            ++count;
        }
        if (count == 0) return false;
        rows.push_back(textRow("[结算][" + when + "]\n", kGreen, 1));
        auto results = textRow(names, kGrey, count);
        display::LabelOptions look;
        look.color = kGrey;
        // The figures are a second label inside the names' row, with the same text size and top
        // offset, so both columns line up and scroll together.
        auto figures = display::newTTFLabel(changes, kTextSize, look);
        figures->setAnchorPoint({0, 1});
        figures->setPosition({260, results->contentSize().height - kPadding / 2});
        results->addChild(figures);
        rows.push_back(results);
    } else {
        return false;
    }
    // The line is attached to the bottom of the entry's last row, so a two-row result gets one
    // separator below both. Every branch that reaches this point has added at least one row.
    auto separator = engine::LayerColor::create({120, 120, 120, 255}, {kListSize.width - 10, 1});
    separator->setPosition({5, 0});
    rows.back()->addChild(separator);
    for (auto& row : rows) out.push_back(std::move(row));
    return true;
}
