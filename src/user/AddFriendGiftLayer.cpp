/*
 * Builds the dialog in the constructor and keeps the chosen pack as an index into kPacks, shared
 * by the radios and the sending code. Prices come from game.giftConfig through one lookup, made
 * for the labels at building and again in confirm, which therefore counts with the price of that
 * moment. confirm checks the uid text, the price and the gold in turn; the first failure shows a
 * toast and leaves the dialog open. Once all pass, it sends the request, runs cb_ and removes the
 * layer.
 */
#include "user/AddFriendGiftLayer.h"

#include <algorithm>

#include "Constants.h"
#include "LanguageConfig.h"
#include "game.h"
#include "net/Net.h"
#include "user/LayerInteractive.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

namespace {

constexpr engine::Size kPanel{400, 270};
constexpr const char* kRadioOff = "texture/table/table_btn_follow_all_off.png";
constexpr const char* kRadioOn = "texture/table/table_btn_follow_all_on.png";

// Gift ids count from 1, so gift 3 reads entry 2 of the list. An id outside the list, or a price
// that is absent or not above zero, gives nothing: the label shows "--" and confirm refuses to
// send.
std::optional<std::int64_t> priceOf(int giftId) {
    if (giftId < 1 || !game.giftConfig.is_array() || static_cast<std::size_t>(giftId) > game.giftConfig.size())
        return std::nullopt;
    auto price = utils::wholeField(game.giftConfig[giftId - 1], "buygold");
    if (!price || *price <= 0) return std::nullopt;
    return price;
}

void toast(const std::string& text) { utils::showToast(text); }

std::string thousands(std::int64_t price) {
    if (price >= 1000 && price % 1000 == 0) return std::to_string(price / 1000) + "k";
    return std::to_string(price);
}

}  // namespace

std::string AddFriendGiftLayer::packLabel(const Pack& pack) {
    const auto price = priceOf(pack.giftId);
    if (!price) return "--";
    return pack.count > 1 ? std::to_string(pack.count) + "x" + thousands(*price) : thousands(*price);
}

std::shared_ptr<AddFriendGiftLayer> AddFriendGiftLayer::create(const nlohmann::json& data, std::function<void()> cb) {
    return std::make_shared<AddFriendGiftLayer>(data, std::move(cb));
}

AddFriendGiftLayer::AddFriendGiftLayer(const nlohmann::json& data, std::function<void()> cb)
    : PanelPopup(kPanel, "添加好友"), cb_(std::move(cb)) {
    setName("AddFriendGiftLayer");
    addCloseButton([this] {
        if (cb_) cb_();
        removeFromParent();
    });
    uidBox_ = addField({kPanel.width / 2, 200}, {300, 40}, Constants::INPUT_LEN::SEARCH_UID, "请输入想加好友的UID",
                       false, engine::EditBox::InputMode::Numeric, "uid");
    if (auto uid = data.is_object() ? utils::wholeField(data, "uid") : std::nullopt) uidBox_->setText(std::to_string(*uid));

    for (int i = 0; i < 3; ++i) {
        const float x = kPanel.width / 2 + (i - 1) * 110;
        auto picture = engine::Sprite::create(LayerInteractive::giftPicture(kPacks[i].giftId), {60, 60});
        picture->setScale(0.8f);
        picture->setPosition({x, 146});
        panel()->addChild(picture, 2);
        auto radio = engine::CheckBox::create(kRadioOff, kRadioOn);
        radio->setContentSize({30, 30});
        radio->setPosition({x - 25, 100});
        radio->setName("pack" + std::to_string(i + 1));
        radio->setSelectionCallback([this, i](engine::CheckBox& box, bool on) {
            if (on)
                select(i);
            else if (i == selected_)
                box.setSelected(true);  // a radio stays on until another is chosen
        });
        panel()->addChild(radio, 3);
        radios_.push_back(radio);
        addLabel(packLabel(kPacks[i]), 16, {x + 10, 100}, {0, 0.5f});
    }
    select(0);
    addLabel(std::string(Language::get("SEND_ADDFRIEND_GIFT")), 16, {kPanel.width / 2, 72});
    addButton("确  定", {kPanel.width / 2, 34}, {150, 46}, [this] { confirm(); }, "confirm");
}

void AddFriendGiftLayer::select(int pack) {
    // Set before the boxes change, so that a callback for the old radio going off would no longer
    // match selected_ and switch it on again.
    selected_ = pack;
    for (int i = 0; i < static_cast<int>(radios_.size()); ++i)
        if (radios_[i]->isSelected() != (i == pack)) radios_[i]->setSelected(i == pack);
}

std::string AddFriendGiftLayer::uidText() const { return uidBox_->text(); }

void AddFriendGiftLayer::confirm() {
    const std::string text = uidText();
    // Tested on its own because all_of is true for an empty text, which would otherwise get the
    // format message.
    if (text.empty()) return toast(kEmptyText);
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return toast(std::string(Language::get("UID_NUMBER")));
    if (text.size() < kShortestUid || text[0] == '0') return toast(kFormatText);
    const Pack pack = kPacks[selected_];
    const auto price = priceOf(pack.giftId);
    if (!price) return toast(kNoPriceText);
    auto room = game.rooms.find(1);
    const std::int64_t floor = room == game.rooms.end() ? 0 : utils::wholeField(room->second, "lowerLimit").value_or(0);
    // Three flowers at 3000 with a limit of 1000 need 10000 gold: 10000 - 9000 leaves exactly the
    // limit and passes, 9999 is refused. Without room 1 the limit is 0, and absent gold counts as
    // 0.
    if (utils::wholeField(game.player, "vm").value_or(0) - *price * pack.count < floor)
        return toast(kShortText);
    Net.reqAddFriend(std::stoll(text), 0, pack.giftId, pack.count, [](int) { utils::showToast(kSentText); });
    // Keeps the layer alive to the end of the function, since cb_ or removeFromParent may release
    // the last other owner.
    auto self = shared_from_this();
    if (cb_) cb_();
    removeFromParent();
}
