/*
 * Lets the player offer a listed amount of gold at a typed diamond price and posts the offer. The
 * constructor reads the amounts and build lays out the widgets; the player's choices live in
 * selectIndex (1-based into goldSelect) and zs (the price), which the labels only mirror. confirm
 * checks both against the player's record and the base configuration, then send posts them and
 * handles the reply.
 */
#include "dialog/LayerGoldSell.h"

#include <cmath>
#include <cstdlib>

#include <engine/Json.h>
#include <engine/Log.h>

#include "ApiBase.h"
#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "utils/UILoading.h"
#include "game.h"
#include "net/Net.h"
#include "tq_framework/net/HTTP.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

using nlohmann::json;

namespace {

constexpr engine::Color3B kWhite{255, 255, 255};
constexpr const char* kBox = "texture/common/box_bg.png";
constexpr const char* kDrop = "texture/shop/drop.png";
constexpr const char* kFold = "texture/shop/fold.png";
constexpr const char* kRadioOff = "texture/shop/radio_off.png";
constexpr const char* kRadioOn = "texture/shop/radio_on.png";
constexpr float kOptionHeight = 34;
constexpr float kOptionsCentre = 260;

// Shared by the whole process and not kept per dialog: closing the dialog and opening another does
// not let a second offer out while the first is unanswered.
bool sending = false;

// A field that wholeField gives nothing for counts as 0, so a VIP row without maxsellflag is
// skipped.
std::int64_t whole(const json& record, const char* field) { return utils::wholeField(record, field).value_or(0); }

}  // namespace

bool LayerGoldSell::inFlight() { return sending; }
void LayerGoldSell::reset() { sending = false; }

std::vector<LayerGoldSell::Option> LayerGoldSell::saleOptions() {
    std::vector<Option> options;
    if (!game.vip.is_array()) return options;
    for (std::size_t level = 0; level < game.vip.size(); ++level) {
        const json& row = game.vip[level];
        if (whole(row, "maxsellflag") != 1) continue;
        const std::int64_t gold = whole(row, "maxsellgold");
        // The row's index in the table is the VIP level that confirm later demands, so skipped
        // rows must not shift it: with only rows 2 and 5 flagged, the options carry the levels 2
        // and 5.
        options.push_back({static_cast<int>(level), gold, utils::transNumber(gold)});
    }
    return options;
}

std::optional<std::int64_t> LayerGoldSell::readPrice(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double number = std::strtod(begin, &end);
    // strtod has to consume the whole text for it to count as a number: "12a" and an empty text
    // both read 0, which confirm later refuses as a price.
    const bool whole = end != begin && end && *end == '\0';
    if (!whole || std::isnan(number)) return 0;
    // The bound of 1e15 keeps the value well inside int64_t and in the range where a double holds
    // whole numbers exactly, so the cast below is defined. "2.5" becomes floor(3.0) = 3.
    if (number < 0 || !std::isfinite(number) || number >= 1e15) return std::nullopt;
    return static_cast<std::int64_t>(std::floor(number + 0.5));
}

std::shared_ptr<LayerGoldSell> LayerGoldSell::create(Callback callback) {
    auto dialog = std::make_shared<LayerGoldSell>(std::move(callback));
    dialog->build();
    return dialog;
}

LayerGoldSell::LayerGoldSell(Callback callback) : PanelPopup(kPanel, "出售金币"), callback_(std::move(callback)) {
    setName("goldSell");
    // Taken once per dialog; a later change of the VIP table does not reach one that is already
    // open.
    goldSelect = saleOptions();
}

void LayerGoldSell::build() {
    // Needs an owning shared_ptr, which is why create calls build after make_shared. The handlers
    // hold the dialog weakly, since a strong reference stored in its own child would form a cycle
    // that keeps it from being freed.
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<LayerGoldSell>(weak.lock()); };
    addCloseButton([this] { removeFromParent(); });
    const float top = kPanel.height - 80;

    addLabel("出售数量:", 20, {40, top}, {0, 0.5f});
    auto box = engine::Scale9Sprite::create(kBox, {}, {200, 40});
    box->setContentSize({200, 40});
    box->setPosition({250, top});
    panel()->addChild(box, 1);
    amountLabel_ = addLabel(goldSelect.empty() ? "" : goldSelect.front().value, 20, {250, top});
    amountLabel_->setColor(kWhite);
    amountLabel_->setName("amount");
    // drop and fold share one spot; openOptions and closeOptions keep exactly one of them visible,
    // in step with optionsOpen_.
    drop_ = addButton("", {380, top}, {40, 40}, [self] { if (auto s = self()) s->openOptions(); }, "drop");
    drop_->loadTextures(kDrop);
    fold_ = addButton("", {380, top}, {40, 40}, [self] { if (auto s = self()) s->closeOptions(); }, "fold");
    fold_->loadTextures(kFold);
    fold_->setVisible(false);

    // The price widgets hang under one node so that they can be hidden together while the option
    // panel lies over them.
    priceRow_ = engine::Node::create();
    priceRow_->setName("priceRow");
    panel()->addChild(priceRow_, 2);
    addLabel("输入售价:", 20, {40, top - 60}, {0, 0.5f}, {}, priceRow_);
    field_ = addField({250, top - 60}, {200, 40}, kPriceLength, "", false, engine::EditBox::InputMode::Numeric,
                      "price", priceRow_);
    // Outside editing, this label shows the price over an empty field; priceBegan and priceEnded
    // swap the two.
    priceLabel_ = addLabel(std::to_string(zs), 20, {250, top - 60}, {0.5f, 0.5f}, {}, priceRow_);
    priceLabel_->setName("priceLabel");
    priceLabel_->setColor(kWhite);  // on the dark field
    addLabel("钻石", 20, {360, top - 60}, {0, 0.5f}, {}, priceRow_);
    field_->setEventCallback([self](engine::EditBox& box, engine::EditBox::EventType event) {
        auto s = self();
        if (!s) return;
        switch (event) {
            case engine::EditBox::EventType::Began: s->priceBegan(); break;
            case engine::EditBox::EventType::Changed: s->priceChanged(box.text()); break;
            case engine::EditBox::EventType::Ended:
            // Should both events arrive for one edit, the second changes nothing, because
            // priceEnded only writes out the current zs.
            case engine::EditBox::EventType::Return: s->priceEnded(); break;
        }
    });

    const std::string tax = engine::jsonText(game.configBase.is_object() ? game.configBase.value("goldmall_tax", json(0)) : json(0));
    auto fee = addLabel("每次出售系统将收取" + tax + "%的手续费", 18, {kPanel.width / 2, 100});
    fee->setName("fee");
    addButton("确定", {kPanel.width / 2, 45}, {150, 54}, [self] { if (auto s = self()) s->confirm(); }, "ok");

    // The option panel, under the amount box, over the price row.
    optionPanel_ = engine::Node::create();
    optionPanel_->setName("options");
    optionPanel_->setVisible(false);
    panel()->addChild(optionPanel_, 6);
    // choose and confirm apply the same cap, so an amount without a radio button cannot be sold.
    // Six options make the ground 34 * 6 + 16 = 220 high.
    const std::size_t shown = std::min(goldSelect.size(), kMostOptions);
    const engine::Size groundSize{320, kOptionHeight * static_cast<float>(shown) + 16};
    auto ground = engine::Scale9Sprite::create(kBox, {}, groundSize);
    ground->setContentSize(groundSize);
    ground->setAnchorPoint({0.5f, 1});
    ground->setPosition({kOptionsCentre, top - 22});
    optionPanel_->addChild(ground);
    auto group = engine::CheckBoxGroup::create(engine::CheckBoxGroup::Direction::TopToBottom);
    group->setName("optionGroup");
    for (std::size_t i = 0; i < shown; ++i) {
        auto radio = engine::CheckBox::create(kRadioOff, kRadioOn);
        radio->setTitleText(Language::format("JBJY_GOLDSELL_NOTICE1", goldSelect[i].value, goldSelect[i].vipLevel));
        radio->setName("option" + std::to_string(i + 1));
        group->addCheckBox(radio);
    }
    // Preselected before the callback is set, so this does not run choose. It matches the initial
    // selectIndex of 1 and the first amount already in the label.
    if (shown > 0) group->setSelectedIndex(0);
    group->setPosition({kOptionsCentre - group->contentSize().width / 2, top - 22 - group->contentSize().height - 8});
    group->setSelectionCallback([self](engine::CheckBoxGroup&, int selected, int) {
        // The group counts from 0 and selectIndex from 1; choose ignores positions outside the
        // shown options.
        if (auto s = self()) s->choose(selected + 1);
    });
    optionPanel_->addChild(group);
}

void LayerGoldSell::openOptions() {
    optionsOpen_ = true;
    optionPanel_->setVisible(true);
    priceRow_->setVisible(false);
    drop_->setVisible(false);
    fold_->setVisible(true);
}

void LayerGoldSell::closeOptions() {
    optionsOpen_ = false;
    optionPanel_->setVisible(false);
    priceRow_->setVisible(true);
    drop_->setVisible(true);
    fold_->setVisible(false);
}

void LayerGoldSell::choose(int position) {
    if (position < 1 || position > static_cast<int>(std::min(goldSelect.size(), kMostOptions))) return;
    selectIndex = position;
    amountLabel_->setString(goldSelect[static_cast<std::size_t>(position - 1)].value);
    closeOptions();
}

void LayerGoldSell::priceBegan() {
    priceLabel_->setVisible(false);
    priceLabel_->setString("");
    // Editing starts from the current price; a price of 0 starts from an empty field, so there is
    // no zero to delete.
    field_->setText(zs > 0 ? std::to_string(zs) : "");
}

void LayerGoldSell::priceChanged(const std::string& text) {
    // Clearing the field leaves zs alone, so leaving it empty brings the last price back in the
    // label.
    if (text.empty()) return;
    const std::optional<std::int64_t> price = readPrice(text);
    if (price && *price == zs) return;
    if (!price) {
        utils::showToast(std::string(Language::get("JBJY_GOLDSELL_NOTICE2")));
        // A refused number never reaches zs; the field returns to the last accepted price.
        field_->setText(std::to_string(zs));
        return;
    }
    zs = *price;
    priceLabel_->setString(std::to_string(zs));
}

void LayerGoldSell::priceEnded() {
    field_->setText("");
    priceLabel_->setString(std::to_string(zs));
    priceLabel_->setVisible(true);
}

void LayerGoldSell::confirm() {
    const std::size_t shown = std::min(goldSelect.size(), kMostOptions);
    // With no options selectIndex is still 1, so the count has to be tested before the lookup
    // below.
    if (shown == 0 || selectIndex < 1 || static_cast<std::size_t>(selectIndex) > shown) {
        utils::showToast(kNothingToSellText);
        return;
    }
    const Option& o = goldSelect[static_cast<std::size_t>(selectIndex - 1)];
    const std::int64_t tax = whole(game.configBase, "goldmall_tax");
    const std::int64_t most = whole(game.configBase, "goldmall_sell_max");
    const std::int64_t least = whole(game.configBase, "goldmall_sell_min");
    // Compared as exact products, so an amount that just covers the fee passes.
    using Wide = __int128;
    // The 128-bit products cannot overflow, and no division rounds. With a tax of 2, selling 10000
    // gold needs vm * 100 >= 10000 * 102, so 10200 passes and 10199 fails. With a least of 500 and
    // a price of 10, the gold must be at least 5000.
    const Wide gold = o.gold;
    // The first check that fails picks the toast. A price of 0 has to be caught before the band,
    // since a positive amount exceeds most * 0 and would give the band's message instead.
    if (whole(game.player, "vipType") < o.vipLevel) {
        utils::showToast(Language::format("JBJY_GOLDSELL_NOTICE3", o.vipLevel));
    } else if (zs == 0) {
        utils::showToast(std::string(Language::get("JBJY_GOLDSELL_NOTICE4")));
    } else if (Wide(whole(game.player, "vm")) * 100 < gold * (100 + tax)) {
        utils::showToast(std::string(Language::get("JBJY_GOLDSELL_NOTICE5")));
    } else if (gold > Wide(most) * zs) {
        utils::showToast(std::string(Language::get("JBJY_GOLDSELL_NOTICE61")));
    } else if (gold < Wide(least) * zs) {
        utils::showToast(std::string(Language::get("JBJY_GOLDSELL_NOTICE6")));
    } else {
        send(o);
    }
}

void LayerGoldSell::send(const Option& option) {
    if (sending) {
        ENGINE_LOG(Info) << "a gold offer is still on its way; not sent again";
        return;
    }
    // Set before the post and cleared first thing in done, so both a reply and a failure let the
    // next offer out.
    sending = true;
    UILoading::create(*this, UILoading::Params{std::string(kWaitingText)}, TAG::WAITING, kWaitingDepth);
    json record = {{"user_id", game.uid.value_or(0)}, {"gold", option.gold}, {"diamond", zs}};
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // Serves the reply and, with nullopt, the failure. The dialog may have been closed meanwhile:
    // the flag and the player's gold are updated regardless, while the overlay, the callback and
    // the removal need it alive.
    auto done = [weak](const std::optional<std::string>& body) {
        sending = false;
        auto self = std::dynamic_pointer_cast<LayerGoldSell>(weak.lock());
        if (self) self->removeChildByTag(TAG::WAITING);
        if (!body) {
            if (self) utils::showToast(kFailedText);
            Net.updateUserGold();
            return;
        }
        const json reply = engine::readJson(*body);
        if (!reply.is_object()) {
            Net.updateUserGold();
            return;
        }
        if (utils::wholeField(reply, "status") == -1) {
            // desc may be of another type than a string and is then turned into text. The refusal
            // is shown even if the dialog is gone.
            const json desc = reply.value("desc", json(""));
            utils::showToast(desc.is_string() ? desc.get<std::string>() : engine::jsonText(desc));
            return;
        }
        // An object whose status is not -1 counts as accepted, also when it has no status.
        const auto goldAfter = utils::wholeField(reply, "goldafter");
        if (goldAfter) {
            // Assigning by key throws on a json value that is neither an object nor null, so
            // anything else is replaced first.
            if (!game.player.is_object()) game.player = json::object();
            game.player["vm"] = *goldAfter;
        } else {
            Net.updateUserGold();  // the offer stands, the gold it left is not known here
        }
        // A dialog already taken off its parent neither runs the callback nor is removed again;
        // the gold above is updated by then.
        if (!self || !self->parent()) return;
        const std::int64_t goldneed = utils::wholeField(reply, "goldneed").value_or(0);
        auto callback = self->callback_;
        self->removeFromParent();
        if (callback) callback(goldneed);
    };
    tq::HTTP::post(
        httpUrl("JIBIN_DH_URL"), ApiBase::makeApiParams(record), [done](const std::string& body) { done(body); },
        [done] { done(std::nullopt); }, kTimeout);
}

void LayerGoldSell::onOutsideTap() { removeFromParent(); }
