/*
 * Lets the player choose how to pay for a private table and for how many hours, then sends the
 * create request with the completed values. The check boxes and the two step buttons write into
 * values_, and send passes that record on. When the reply reports success with a table id and the
 * dialog is still open, it closes, stores the id in the shared game state and enters the table.
 */
#include "privateTable/LayerEstablish.h"

#include <algorithm>

#include "Constants.h"
#include "const.h"
#include "game.h"
#include "net/Net.h"

namespace {

constexpr const char* kRadioOff = "texture/private/radio_off.png";
constexpr const char* kRadioOn = "texture/private/radio_on.png";

struct PayWay {
    const char* price;
    engine::Color3B colour;
};
// The order fixes the meaning of payType, which is the index in this array plus one. A new entry
// must go at the end to keep the existing numbers.
constexpr PayWay kPayWays[] = {
    {"1钻石+5%系统服务费", {0, 255, 0}},     // 1: diamonds
    {"20000金币+5%服务费", {255, 255, 0}},  // 2: gold
};

constexpr engine::Color3B kInk{90, 50, 25};  // text on the light box

std::string hoursText(std::int64_t hours) { return std::to_string(hours) + "小时"; }

}  // namespace

std::shared_ptr<LayerEstablish> LayerEstablish::create(privateTable::Values values) {
    return std::make_shared<LayerEstablish>(std::move(values));
}

LayerEstablish::LayerEstablish(privateTable::Values values) : DialogFrame(kDim, kBoxSize), values_(std::move(values)) {
    // Whatever payment choice came in is overwritten, so that the record agrees with the first box
    // selected below and with the first hours text.
    values_.payType = 1;
    values_.payHour = 5;
    const engine::Vec2 c = centre();
    const float top = c.y + kBoxSize.height / 2;
    addText("创建房间", 26, {300, 34}, {c.x, top - 28})->setColor(kInk);

    ways_ = engine::CheckBoxGroup::create(engine::CheckBoxGroup::Direction::TopToBottom);
    ways_->setMargin({0, 6, 0, 6});
    for (std::size_t i = 0; i < std::size(kPayWays); ++i) {
        auto box = engine::CheckBox::create(kRadioOff, kRadioOn);
        box->setContentSize({36, 36});
        ways_->addCheckBox(box);
    }
    // The selection is made before the callback is installed, so payType has to be set by hand
    // above.
    ways_->setSelectedIndex(0);
    ways_->setPosition({c.x - 176, top - 150});
    ways_->setSelectionCallback(
        [this](engine::CheckBoxGroup&, int selected, int) { values_.payType = selected + 1; });
    addChild(ways_, 1);
    // The prices' bright colours read on a dark strip.
    auto strip = engine::LayerColor::create({60, 40, 30, 255}, {350, ways_->contentSize().height + 8});
    strip->setPosition({c.x - 185, top - 154});
    addChild(strip, 0);
    for (std::size_t i = 0; i < std::size(kPayWays); ++i) {
        const auto box = ways_->checkBoxAt(i);
        // Finds the vertical centre of the box whatever its anchor, so that the texts line up with
        // it. For a height of 36, an anchor of 0 adds 18 and an anchor of 0.5 adds nothing.
        const float y = ways_->position().y + box->position().y +
                        (0.5f - box->anchorPoint().y) * box->contentSize().height;
        addText("每小时", 20, {70, 30}, {c.x - 95, y}, engine::TextStyle::HAlign::Left);
        auto price = addText(kPayWays[i].price, 20, {220, 30}, {c.x + 70, y}, engine::TextStyle::HAlign::Left);
        price->setColor(kPayWays[i].colour);
    }

    const float hoursY = c.y - 40;
    addText("游戏时长", 20, {90, 30}, {c.x - 130, hoursY})->setColor(kInk);
    minus_ = addButton(dialog::kOrangeButton, "-", BTN_YELLOW_LAB, {c.x - 40, hoursY}, [this] { stepHours(-1); }, 26);
    minus_->setContentSize({44, 40});
    hours_ = addText(hoursText(values_.payHour), 20, {80, 30}, {c.x + 30, hoursY});
    hours_->setColor(kInk);
    plus_ = addButton(dialog::kBlueButton, "+", BTN_BLUE_LAB, {c.x + 100, hoursY}, [this] { stepHours(1); }, 26);
    plus_->setContentSize({44, 40});

    create_ = addButton(dialog::kBlueButton, Language_private::CREATE, BTN_BLUE_LAB, {c.x, buttonRowY()},
                        [this] { send(); });
}

void LayerEstablish::stepHours(int by) {
    // At either end the value simply stays: 48 plus one is clamped to 48, and 1 minus one to 1.
    values_.payHour = std::clamp<std::int64_t>(values_.payHour + by, kMinHours, kMaxHours);
    hours_->setString(hoursText(values_.payHour));
}

void LayerEstablish::send() {
    game.tableLevel = Constants::ROOMID::PRIVATE;
    // The reply may arrive after the dialog has gone, so the callback holds a weak pointer and
    // checks it before use.
    std::weak_ptr<LayerEstablish> weak = std::static_pointer_cast<LayerEstablish>(shared_from_this());
    // The account is updated by the reply either way; only an open step enters the new table.
    Net.onCreatePrivateRoom(
        [weak](int result, const nlohmann::json& room) {
            auto self = weak.lock();
            if (!self || self->isClosed() || result != 1) return;
            const auto id = room.find("tableId");
            // A success without a whole-number tableId leaves the dialog open and enters nothing.
            if (id == room.end() || !id->is_number_integer()) return;
            self->close();
            // Written again because time has passed since the request and tableLevel is shared
            // state, which tapping a row of the private list also sets.
            game.tableLevel = Constants::ROOMID::PRIVATE;
            game.tableId = id->get<std::int64_t>();
            Net.enterTableHandle(Constants::ROOMID::PRIVATE, game.sessionId, game.tableId);
        },
        values_);
}
