/*
 * Draws the player's bank as a panel of three pages: store and take out gold, transfer gold to
 * another player, and list past transfers. Amounts are picked in units of 万, checked locally
 * against the values in `game`, and turned into gold just before sending. Deposits, withdrawals
 * and transfers all go out through `sendPaid`, which refuses a second request of a kind still in
 * flight and covers the layer until it settles. Answers and popup results can arrive after the
 * bank is closed, so those callbacks hold a weak pointer and check for a parent first.
 */
#include "hall/LayerMyBank.h"

#include <array>

#include "LanguageConfig.h"
#include "dialog/BankInput.h"
#include "dialog/LayerSafeBoxDialog.h"
#include "dialog/SafeBoxPwdBing.h"
#include "dialog/SafeBoxPwdUpdate.h"
#include "dialog/SafeBoxWithdrawPwd.h"
#include "framework_extend/StringHelpers.h"
#include "game.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "utils/Format.h"
#include "utils/PaidRequest.h"
#include "utils/OwnInfoEvent.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"
#include "Tag.h"
#include "utils/UILoading.h"

#include <algorithm>
#include <ctime>

#include "engine/Log.h"
#include "engine/ScrollView.h"
#include "engine/Director.h"
#include <limits>

using nlohmann::json;

namespace {

constexpr std::uint8_t kTransparent = 0;
constexpr float kPageLeft = 120;  // pages sit right of the tab column
constexpr engine::Size kPageSize{440, 300};
constexpr const char* kNoCap = "无上限";
constexpr int kInFlightTag = TAG::LOADING;  // the records' overlay has TAG::WAITING
constexpr int kInFlightDepth = 1990;
constexpr const char* kInFlightText = "正在处理，请稍候...";
constexpr engine::Color4B kInFlightDim{0, 0, 0, 150};
// The three kinds that move gold. `onEnter` looks for one still held from an earlier opening, and
// `paidSettled` keeps the overlay up while one is held, so a new paid request has to be listed
// here too.
constexpr std::array<int, 3> kPaidKinds{NET_CONFIG::MSG_RESP_DEPOSIT, NET_CONFIG::MSG_RESP_WITHDRAW,
                                        NET_CONFIG::MSG_RSP_TRANSFER_GOLD};

void toastKey(std::string_view key) { utils::showToast(std::string(Language::get(key))); }

// A field that is missing or not a whole number counts as 0. The callers rely on this: an unknown
// level is treated as level 0, and an unknown balance refuses the withdrawal instead of letting it
// through.
std::int64_t playerValue(const char* field) { return utils::wholeField(game.player, field).value_or(0); }

int vipLevel() { return static_cast<int>(playerValue("vipType")); }

// Takes the pattern text itself, unlike `toastKey`, which takes a key to look up in Language.
std::string fill(std::string_view pattern, const std::string& value) {
    return Language::formatText(pattern, std::array{value});
}

}  // namespace

std::shared_ptr<LayerMyBank> LayerMyBank::create() { return std::make_shared<LayerMyBank>(); }

// `initView` runs inside the constructor, before a shared_ptr owns the object, so nothing it calls
// may use `shared_from_this()`. The button callbacks therefore capture `this`, and weak pointers
// are taken only later, when a handler runs or in `onEnter`.
LayerMyBank::LayerMyBank() : PanelPopup(kPanel, "我的银行", kTransparent) { initView(); }

std::optional<std::int64_t> LayerMyBank::vipValue(int level, const char* field) {
    // The row of level n stands at position n + 1 (level 0 first); a level past the table has none.
    if (level < 0 || !game.vip.is_array() || static_cast<std::size_t>(level) >= game.vip.size()) return std::nullopt;
    return utils::wholeField(game.vip[static_cast<std::size_t>(level)], field);
}

// Three outcomes: no value when the level or its field is missing, the no-cap text for -1, and
// otherwise the number shortened to the given decimals. The callers that build labels show a
// missing cap as no cap as well.
std::optional<std::string> LayerMyBank::capText(int level, int decimals) {
    const auto cap = vipValue(level, "maxsavegold");
    if (!cap) return std::nullopt;
    if (*cap == -1) return std::string(kNoCap);
    return utils::transNumber(*cap, decimals);
}

// The order matters: `selectTab` dereferences all three pages and sets the visibility of the
// password button, so both must exist before it runs.
void LayerMyBank::initView() {
    addCloseButton([this] { closeBank(); });
    addTabBtns();
    addPageView();
    showPwdBtn();
    selectTab(1);
}

void LayerMyBank::addTabBtns() {
    static constexpr std::array<const char*, 3> kTitles{"存 取", "转 账", "记 录"};
    // With the switch off only the first tab is made. The other entries of `tabs_` stay null,
    // which is why `selectTab` tests each one, while all three pages exist either way.
    const int count = game.myBankswitch ? 3 : 1;
    for (int i = 0; i < count; ++i) {
        tabs_[i] = addButton(kTitles[i], {62, kPanel.height - 95 - 62.0f * i}, {100, 52}, [this, i] { selectTab(i + 1); },
                             "tab" + std::to_string(i + 1));
    }
}

void LayerMyBank::addPageView() {
    for (auto& page : pages_) {
        page = engine::Node::create();
        page->setPosition({kPageLeft, 10});
        page->setContentSize(kPageSize);
        panel()->addChild(page, 2);
    }
    pages_[0]->setName("accessPage");
    pages_[1]->setName("transferPage");
    pages_[2]->setName("recordPage");
    addAccess();
    addTransferAccounts();
    addRecord();
}

// Tabs count from 1, while `pages_` and `tabs_` count from 0. Tabs 2 and 3 are ignored when the
// switch is off, so a direct call can't open a page that has no button.
void LayerMyBank::selectTab(int tab) {
    if (tab > 1 && !game.myBankswitch) return;
    tab_ = tab;
    for (int i = 0; i < 3; ++i) {
        pages_[i]->setVisible(i + 1 == tab);
        if (tabs_[i]) tabs_[i]->setOpacity(i + 1 == tab ? 255 : 160);
    }
    const bool access = tab == 1;
    if (setPwdBtn) setPwdBtn->setVisible(access);
    if (forgetBtn) forgetBtn->setVisible(access);
    // The transfer page is built on its first visit and kept afterwards. The records are asked for
    // here until an answer has set `showRecordContent`; after that the page shows what it already
    // has.
    if (tab == 2 && !AccountsContents) addTransferAccountsContents();
    if (tab == 3 && !showRecordContent) askRecords();
}

// Shows one of two buttons, by whether the player has a deposit password. It removes the old one
// first, so it can be called again once a password has been set.
void LayerMyBank::showPwdBtn() {
    // Clear of the close button on the panel's corner.
    const engine::Vec2 at{kPanel.width - 96, kPanel.height - 30};
    if (setPwdBtn) setPwdBtn->removeFromParent();
    if (forgetBtn) forgetBtn->removeFromParent();
    setPwdBtn = nullptr;
    forgetBtn = nullptr;
    if (playerValue("bhavedepositpwd") == 0) {
        setPwdBtn = addButton("设置密码", at, {110, 40}, [this] {
            showEdit(false);
            std::weak_ptr<engine::Node> weak = shared_from_this();
            openOver(SafeBoxPwdBing::create([weak](std::optional<int> result) {
                auto self = std::static_pointer_cast<LayerMyBank>(weak.lock());
                if (!self || !self->parent()) return;
                self->showEdit(true);
                if (result == 1) {
                    // The flag is read again to swap the set button for the change button. The new
                    // button starts out without regard to the current tab, so `selectTab` runs
                    // again to hide it outside the first page.
                    self->showPwdBtn();
                    self->selectTab(self->tab_);
                }
            }));
        }, "setPwdBtn");
    } else {
        forgetBtn = addButton("修改密码", at, {110, 40}, [this] {
            showEdit(false);
            std::weak_ptr<engine::Node> weak = shared_from_this();
            openOver(SafeBoxPwdUpdate::create([weak](std::optional<int>) {
                auto self = std::static_pointer_cast<LayerMyBank>(weak.lock());
                if (self && self->parent()) self->showEdit(true);
            }));
        }, "forgetBtn");
    }
}

void LayerMyBank::addAccess() {
    const engine::NodePtr page = pages_[0];
    safeBoxDepositGold = addLabel("", 20, {10, 280}, {0, 0.5f}, {}, page);
    safeBoxDepositGold->setName("safeBoxDepositGold");
    safeBoxVm = addLabel("", 20, {225, 280}, {0, 0.5f}, {}, page);
    safeBoxVm->setName("safeBoxVm");
    const int level = vipLevel();
    addLabel(Language::format("SAFE_BOX_NOTICE27", level, capText(level, 1).value_or(kNoCap)), 18, {10, 245},
             {0, 0.5f}, {}, page)
        ->setName("levelLine");
    addRow(Deposit, 195);
    addRow(Withdraw, 140);
    // As tall as its lines (an 80-point box cut the list of caps top and bottom), between the
    // withdraw row and the page's foot.
    addLabel(upperLimit(), 16, {kPageSize.width / 2, 58}, {0.5f, 0.5f}, {kPageSize.width - 10, 0}, page)
        ->setName("limits");
    refreshHeader();
}

void LayerMyBank::onEnter() {
    // The in-flight check belongs here and not in `initView`, because `showInFlight` needs
    // `shared_from_this()`, which works only once the object is owned.
    PanelPopup::onEnter();
    // A move sent from an earlier opening may still be in flight.
    for (int kind : kPaidKinds)
        if (utils::paidRequestHeld(kind)) showInFlight(kind);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    levelListener_ = engine::Director::instance().eventDispatcher().addListener(
        utils::OWN_INFO_REFRESHED, [weak](const nlohmann::json&) {
            if (auto self = std::static_pointer_cast<LayerMyBank>(weak.lock())) self->refreshLevel();
        });
}

void LayerMyBank::onExit() {
    // Pairs with `onEnter`, so a layer that leaves and enters again holds one listener, not two.
    engine::Director::instance().eventDispatcher().removeListener(levelListener_);
    levelListener_ = {};
    PanelPopup::onExit();
}

// Updates the two level texts in place when the player's own data has been refreshed. The labels
// are found by the names `addAccess` gave them, so a name changed there must change here too;
// otherwise the line silently stays old.
void LayerMyBank::refreshLevel() {
    const engine::NodePtr page = pages_[0];
    if (!page) return;
    const int level = vipLevel();
    if (auto line = std::dynamic_pointer_cast<display::TTFLabel>(page->getChildByName("levelLine")))
        line->setString(Language::format("SAFE_BOX_NOTICE27", level, capText(level, 1).value_or(kNoCap)));
    if (auto limits = std::dynamic_pointer_cast<display::TTFLabel>(page->getChildByName("limits")))
        limits->setString(upperLimit());
    refreshHeader();
}

// Builds one amount row. The number is shown by a label lying over the edit box, while the box
// itself stays empty between edits; `editEvent` swaps the two when typing starts and ends.
// `accessNum` is the one source of the amount, and the plus, minus and typing all write to it.
void LayerMyBank::addRow(Row row, float y) {
    const engine::NodePtr page = pages_[0];
    const std::string key = row == Deposit ? "deposit" : "withdraw";
    addButton("-", {30, y}, {44, 44}, [this, row] {
        if (accessNum[row] > 0) --accessNum[row];
        countLabel_[row]->setString(std::to_string(accessNum[row]));
    }, key + "Minus", page);
    auto box = addField({135, y}, {140, 44}, 6, "", false, engine::EditBox::InputMode::Numeric, key + "Field", page);
    countLabel_[row] = addLabel("0", 20, {135, y}, {0.5f, 0.5f}, {}, page);
    countLabel_[row]->setName(key + "Count");
    countLabel_[row]->setColor({255, 255, 255});
    countLabel_[row]->setLocalZOrder(4);  // over its field
    addLabel("万", 20, {220, y}, {0.5f, 0.5f}, {}, page);
    addButton("+", {260, y}, {44, 44}, [this, row] {
        // The test is made before the step, so the count stops at the first value whose gold
        // reaches `kMaxGold`. The minus button stops at 0.
        if (accessNum[row] * bank::kUnit < bank::kMaxGold) ++accessNum[row];
        countLabel_[row]->setString(std::to_string(accessNum[row]));
    }, key + "Plus", page);
    addButton(row == Deposit ? "存入" : "取出", {360, y}, {110, 46}, [this, row] {
        if (row == Deposit) deposit(); else withdraw();
    }, key, page);
    box->setEventCallback([this, row](engine::EditBox& b, engine::EditBox::EventType event) { editEvent(row, b, event); });
    editBox_[row] = box;
}

// Began hides the label and puts the count into the box, Changed takes over each valid text, and
// Ended or Return empties the box and shows the label again. Ended and Return share a branch that
// can run twice without harm.
void LayerMyBank::editEvent(Row row, engine::EditBox& box, engine::EditBox::EventType event) {
    using E = engine::EditBox::EventType;
    auto& count = accessNum[row];
    switch (event) {
        case E::Began:
            countLabel_[row]->setVisible(false);
            box.setText(count > 0 ? std::to_string(count) : "");
            break;
        case E::Changed: {
            const std::string text = box.text();
            // An emptied box is a normal step while retyping, so it raises no toast and leaves the
            // last accepted count in place.
            if (text.empty()) break;
            const std::int64_t typed = bank::wholeNumber(text).value_or(0);
            // Text equal to the count needs no check. It also ends the matter if the `setText`
            // below raises Changed again: the restored text is either the count itself or empty,
            // and both stop here without a second toast.
            if (typed == count) break;
            if (!verificationGold(text)) {
                // Refused text is replaced by the last accepted count. With a count of 12 and a
                // typed letter, the text reads as 0, fails the check, and the box shows 12 again.
                box.setText(count > 0 ? std::to_string(count) : "");
                break;
            }
            count = typed;
            countLabel_[row]->setString(std::to_string(count));
            break;
        }
        case E::Ended:
        case E::Return:
            box.setText("");
            countLabel_[row]->setString(std::to_string(count));
            countLabel_[row]->setVisible(true);
            break;
    }
}

// Used for the bank rows and for the transfer amount. `text` is in units, so the ceiling is
// `kMaxGold` divided by `kUnit`, which also keeps the later multiplication by `kUnit` within
// `kMaxGold`. Text that is no whole number counts as 0 and gets the same toast as 0.
bool LayerMyBank::verificationGold(const std::string& text) const {
    const std::int64_t typed = bank::wholeNumber(text).value_or(0);
    if (typed <= 0) {
        toastKey("SAFE_BOX_NOTICE2");
        return false;
    }
    if (typed > bank::kMaxGold / bank::kUnit) {
        toastKey("SAFE_BOX_NOTICE3");
        return false;
    }
    return true;
}

// Builds the help text from the level table. Levels 1 to 12 are listed one by one, 13 to 17 are
// skipped, and 18 closes the list. A table of 13 rows (levels 0 to 12) therefore ends after VIP12.
// The 5亿 step per level is fixed wording and isn't worked out from the table.
std::string LayerMyBank::upperLimit() const {
    std::string text = "1、存取以万为单位,非VIP用户存款额度为" + capText(0, 0).value_or(kNoCap);
    text += "\n2、存款容量上限:";
    const int rows = game.vip.is_array() ? static_cast<int>(game.vip.size()) : 0;
    for (int i = 1; i < rows; ++i) {
        const std::string cap = capText(i, 0).value_or(kNoCap);
        if (i < 12)
            text += "VIP" + std::to_string(i) + "(" + cap + ")";
        else if (i == 12)
            text += "VIP12(" + cap + "),";
        else if (i == 18)
            text += "VIP12以上每增加1级可扩大5亿上限,最高VIP18(" + cap + ")";
    }
    return text;
}

void LayerMyBank::refreshHeader() {
    safeBoxDepositGold->setString("存入金币:" + utils::transNumber(playerValue("depositGold"), 1));
    safeBoxVm->setString("携带金币:" + utils::transNumber(playerValue("vm"), 1));
}

// Whoever hides the boxes for a popup must show them again in that popup's callback, on every
// result, or the amounts can no longer be typed.
void LayerMyBank::showEdit(bool visible) {
    for (auto& box : editBox_)
        if (box) box->setVisible(visible);
}

// The popup hangs on the tip layer and not on the bank, so it can outlive the bank. That is why
// its callbacks lock a weak pointer.
void LayerMyBank::openOver(const engine::NodePtr& popup) {
    if (game.tipLayer) game.tipLayer->addChild(popup, kPopupDepth);
}

// Shows the result of a finished move. The header is refreshed first, so the balances behind the
// dialog are read again from `game.player`.
void LayerMyBank::openNotice(const std::string& text) {
    showEdit(false);
    refreshHeader();
    std::weak_ptr<engine::Node> weak = shared_from_this();
    openOver(LayerSafeBoxDialog::create([weak](std::optional<int>) {
        auto self = std::static_pointer_cast<LayerMyBank>(weak.lock());
        if (self && self->parent()) self->showEdit(true);
    }, text));
}

// Checks run from the cheapest reason to the most specific: nothing chosen, too little carried,
// over the cap. Each one toasts and stops before anything is sent.
void LayerMyBank::deposit() {
    const std::int64_t gold = accessNum[Deposit] * bank::kUnit;
    if (gold == 0) return toastKey("SAFE_BOX_NOTICE28");
    if (playerValue("vm") < gold) return toastKey("SAFE_BOX_NOTICE4");
    const auto cap = vipValue(vipLevel(), "maxsavegold");
    // The cap applies to the total after the deposit, not to the deposit alone. With a cap of
    // 5,000,000 and 4,800,000 stored, 300,000 more makes 5,100,000 and is refused, while 200,000
    // just fits. A cap of -1 or a missing one skips the test.
    if (cap && *cap != -1 && playerValue("depositGold") + gold > *cap) {
        utils::showToast(Language::format("SAFE_BOX_NOTICE13", stringex::formatNum(json(*cap)).value_or("")));
        return;
    }
    std::weak_ptr<engine::Node> weak = shared_from_this();
    sendPaid(NET_CONFIG::MSG_RESP_DEPOSIT, [weak, gold] {
        return Net.userDeposit(gold, [weak, gold] {
            auto self = std::static_pointer_cast<LayerMyBank>(weak.lock());
            if (self && self->parent()) self->openNotice(fill("成功存入金币%s", utils::transNumber(gold, 1)));
        });
    });
}

// Takes one of three ways: without a deposit password it sends at once, with one already held in
// `game` it sends that, and otherwise it asks through a dialog. In the last case the dialog gets
// the amount and reports 1 on success, so `sendPaid` isn't used here.
void LayerMyBank::withdraw() {
    const std::int64_t gold = accessNum[Withdraw] * bank::kUnit;
    if (gold == 0) return toastKey("SAFE_BOX_NOTICE28");
    if (playerValue("depositGold") < gold) return toastKey("SAFE_BOX_NOTICE5");
    if (playerValue("bhavedepositpwd") == 0) return withdrawWith(gold, "");
    if (!game.depositSafeBoxPwd.empty()) return withdrawWith(gold, game.depositSafeBoxPwd);
    showEdit(false);
    std::weak_ptr<engine::Node> weak = shared_from_this();
    openOver(SafeBoxWithdrawPwd::create(gold, [weak, gold](std::optional<int> result) {
        auto self = std::static_pointer_cast<LayerMyBank>(weak.lock());
        if (!self || !self->parent()) return;
        // On success the boxes stay hidden, since `openNotice` opens a second dialog and shows
        // them again when that one closes.
        if (result == 1)
            self->openNotice(Language::format("SAFE_BOX_NOTICE26", utils::transNumber(gold, 1)));
        else
            self->showEdit(true);
    }));
}

void LayerMyBank::withdrawWith(std::int64_t gold, const std::string& password) {
    std::weak_ptr<engine::Node> weak = shared_from_this();
    sendPaid(NET_CONFIG::MSG_RESP_WITHDRAW, [weak, gold, password] {
        return Net.userWithdraw(gold, password, [weak, gold](int) {
            auto self = std::static_pointer_cast<LayerMyBank>(weak.lock());
            if (self && self->parent())
                self->openNotice(Language::format("SAFE_BOX_NOTICE26", utils::transNumber(gold, 1)));
        });
    });
}

// Sends through the shared guard for paid requests. A refused send means one of the same kind is
// still running, so the tap is logged and dropped and the gold isn't moved twice.
void LayerMyBank::sendPaid(int replyId, const std::function<bool()>& send) {
    if (!utils::sendPaidRequest(replyId, send)) {
        ENGINE_LOG(Info) << "bank: a request of kind " << replyId << " is still in flight; not sent again";
        return;
    }
    if (utils::paidRequestHeld(replyId)) showInFlight(replyId);
}

void LayerMyBank::showInFlight(int replyId) {
    std::weak_ptr<engine::Node> weak = shared_from_this();
    // Registered before the early return below, so a second kind in flight still gets its own
    // settle callback even though the overlay is already up.
    utils::whenPaidRequestSettled(replyId, [weak] {
        auto self = std::static_pointer_cast<LayerMyBank>(weak.lock());
        if (self && self->parent()) self->paidSettled();
    });
    if (getChildByTag(kInFlightTag)) return;
    // Dimmed, so the overlay's light text reads over the panel.
    auto dim = engine::LayerColor::create(kInFlightDim);
    addChild(dim, kInFlightDepth, kInFlightTag);
    UILoading::create(*dim, UILoading::Params{std::string(kInFlightText)}, TAG::WAITING, 1);
}

// One overlay serves all three kinds, so it goes only when none is held. If a deposit settles
// while a transfer is still running, the balances are refreshed but the overlay stays.
void LayerMyBank::paidSettled() {
    const bool stillHeld = std::ranges::any_of(kPaidKinds, [](int kind) { return utils::paidRequestHeld(kind); });
    if (auto overlay = getChildByTag(kInFlightTag); overlay && !stillHeld) overlay->removeFromParent();
    refreshHeader();
    // The label exists only once the transfer page has been visited.
    if (carryLabel) carryLabel->setString("携带金币:" + utils::transNumber(playerValue("vm"), 1));
}

void LayerMyBank::closeBank() {
    // Keeps the layer alive until this function returns, because the parent may hold the last
    // reference to it.
    auto self = shared_from_this();
    removeFromParent();
}

// --- transfers --------------------------------------------------------------------------------

void LayerMyBank::addTransferAccounts() {}

// Finds the first level with a transfer rate above 0. A rate of 0 or a missing one means that
// level can't transfer, not that it pays no fee. Without such a level the answer is 1.
int LayerMyBank::lowestVIP() {
    const int rows = game.vip.is_array() ? static_cast<int>(game.vip.size()) : 0;
    for (int level = 0; level < rows; ++level)
        if (vipValue(level, "transfergoldrate").value_or(0) > 0) return level;
    return 1;
}

// The fee at the lowest level is presented as the highest one, which rests on rates that fall as
// the level rises. The list breaks once, after its fourth entry: starting at level 3, VIP3 to VIP6
// stand on the first line and the rest follow.
std::string LayerMyBank::showProportion() {
    const int lowest = lowestVIP();
    const auto rate = [](int level) { return std::to_string(vipValue(level, "transfergoldrate").value_or(0)) + "%"; };
    std::string list;
    int entries = 0;
    for (int level = lowest; level <= 12; ++level) {
        if (level < 12) {
            list += "VIP" + std::to_string(level) + "(" + rate(level) + "),";
            if (++entries == 4) list += "\n";
        } else {
            list += "VIP12及以上(" + rate(12) + ")";
        }
    }
    return "1、转账需手动输入金额及对方ID,且只能转出携带金额，存入的不能转出\n" +
           fill("2、转账收取最高%s手续费,按次收取,从携带中扣除,手续费不足无法转账", rate(lowest)) + "\n" +
           fill("3、VIP越高转账手续费越低:%s", list);
}

void LayerMyBank::addTransferAccountsContents() {
    AccountsContents = true;
    const engine::NodePtr page = pages_[1];
    carryLabel = addLabel("携带金币:" + utils::transNumber(playerValue("vm"), 1), 20, {10, 280}, {0, 0.5f}, {}, page);
    carryLabel->setName("carryLabel");
    static constexpr std::array<const char*, 2> kPrompts{"请输入转账金额", "请输入对方ID进行转账"};
    static constexpr std::array<const char*, 2> kNames{"amount", "uid"};
    for (int i = 0; i < 2; ++i) {
        const float x = i == 0 ? 100 : 320;
        addLabel(kPrompts[i], 16, {x, 240}, {0.5f, 0.5f}, {}, page);
        auto box = addField({x, 200}, {170, 44}, 13, "", false, engine::EditBox::InputMode::Numeric,
                            std::string(kNames[i]) + "Field", page);
        accountLabel_[i] = addLabel("0", 20, {x, 200}, {0.5f, 0.5f}, {}, page);
        accountLabel_[i]->setName(std::string(kNames[i]) + "Value");
        accountLabel_[i]->setColor({255, 255, 255});
        accountLabel_[i]->setLocalZOrder(4);
        box->setEventCallback([this, i](engine::EditBox& b, engine::EditBox::EventType e) { transferEditEvent(i, b, e); });
        accountBox_[i] = box;
    }
    addLabel("万", 20, {198, 200}, {0.5f, 0.5f}, {}, page);
    addLabel(fill("提示：转账最低需要VIP%s", std::to_string(lowestVIP())), 16, {10, 160}, {0, 0.5f}, {}, page)
        ->setName("lowestHint");
    addButton("确定", {kPageSize.width / 2, 125}, {130, 44}, [this] { transfer(); }, "transfer", page);
    // Wrapped to the panel's width under the button; with every level's fee it runs longer than
    // the room left, so it scrolls, from its first line.
    const engine::Size area{kPanel.width - 20, 96};
    auto fees = engine::ScrollView::create(area);
    fees->setName("feeList");
    fees->setPosition({10 - kPageLeft, 0});
    page->addChild(fees, 2);
    auto text = addLabel(showProportion(), 16, {area.width / 2, 0}, {0.5f, 1}, {area.width, 0},
                         fees->innerContainer().shared_from_this());
    text->setName("feeText");
    // The label must be made first, as its height is known only after wrapping. For text 150 high
    // the inner area is 150 and is moved to 96 - 150 = -54, which brings the first line to the top
    // of the view. Text shorter than 96 gives an offset of 0.
    const float height = std::max(area.height, text->contentSize().height);
    fees->setInnerContainerSize({area.width, height});
    text->setPosition({area.width / 2, height});
    fees->setInnerContainerPosition({0, area.height - height});
}

// Works like `editEvent`, with index 0 for the amount in units and index 1 for the receiver's id.
// `accountNum` holds the accepted values that `transfer` reads.
void LayerMyBank::transferEditEvent(int index, engine::EditBox& box, engine::EditBox::EventType event) {
    using E = engine::EditBox::EventType;
    auto& value = accountNum[index];
    switch (event) {
        case E::Began:
            accountLabel_[index]->setVisible(false);
            box.setText(value > 0 ? std::to_string(value) : "");
            break;
        case E::Changed: {
            const std::string text = box.text();
            if (text.empty()) break;
            const std::int64_t typed = bank::wholeNumber(text).value_or(0);
            // Unreadable text also counts as 0 and would match an untouched value of 0. The second
            // test sends it on to the check, so the player gets a toast.
            if (typed == value && bank::wholeNumber(text)) break;
            if (!(index == 0 ? verificationGold(text) : checkUID(text))) {
                box.setText(value > 0 ? std::to_string(value) : "");
                break;
            }
            value = typed;
            accountLabel_[index]->setString(std::to_string(value));
            break;
        }
        case E::Ended:
        case E::Return:
            box.setText("");
            accountLabel_[index]->setString(std::to_string(value));
            accountLabel_[index]->setVisible(true);
            break;
    }
}

bool LayerMyBank::checkUID(const std::string& text) const {
    if (text.empty()) {
        toastKey("SAFE_BOX_NOTICE16");
        return false;
    }
    const auto uid = bank::wholeNumber(text);
    // An id must fit a signed 32-bit integer, at most 2147483647, which has 10 digits. The length
    // test also refuses a small number padded with zeros beyond 10 characters.
    if (!uid || text.size() > 10 || *uid > std::numeric_limits<std::int32_t>::max()) {
        toastKey("SAFE_BOX_NOTICE17");
        return false;
    }
    if (*uid == playerValue("uid")) {
        toastKey("SAFE_BOX_NOTICE32");
        return false;
    }
    return true;
}

void LayerMyBank::showEdit2(bool visible) {
    for (auto& box : accountBox_)
        if (box) box->setVisible(visible);
}

void LayerMyBank::transfer() {
    const int level = vipLevel();
    const std::int64_t units = accountNum[0];
    const std::int64_t uid = accountNum[1];
    if (level < lowestVIP()) return toastKey("SAFE_BOX_NOTICE20");
    const std::int64_t rate = vipValue(level, "transfergoldrate").value_or(0);
    // Compares amount plus fee with the gold carried, in whole numbers: units * 10,000 * (100 +
    // rate) / 100 shortens to units * 100 * (100 + rate). Sending 5 units at a rate of 2 needs 5 *
    // 100 * 102 = 51,000, that is 50,000 and a fee of 1,000. An amount of 0 is caught by the next
    // test.
    if (units * 100 * (100 + rate) > playerValue("vm")) return toastKey("SAFE_BOX_NOTICE21");
    if (units == 0) return toastKey("SAFE_BOX_NOTICE24");
    if (uid == 0) return toastKey("SAFE_BOX_NOTICE22");
    if (uid == playerValue("uid")) return toastKey("SAFE_BOX_NOTICE32");
    const std::int64_t gold = units * bank::kUnit;
    const auto most = vipValue(level, "maxtransfergold");
    if (most && gold > *most) {
        utils::showToast(Language::format("SAFE_BOX_NOTICE29", level, utils::transNumber(*most, 1)));
        return;
    }
    std::weak_ptr<engine::Node> weak = shared_from_this();
    sendPaid(NET_CONFIG::MSG_RSP_TRANSFER_GOLD, [weak, gold, uid] {
        Net.reqTransferGold([weak, gold, uid] {
            auto self = std::static_pointer_cast<LayerMyBank>(weak.lock());
            // Runs before the parent check, so the player's data is asked to refresh even if the
            // bank was closed in the meantime.
            utils::updateMyInfo();
            if (!self || !self->parent()) return;
            self->showEdit2(false);
            self->carryLabel->setString("携带金币:" + utils::transNumber(playerValue("vm"), 1));
            // Clearing both values makes another tap on the button stop at the zero-amount test
            // instead of repeating the transfer.
            self->accountNum = {0, 0};
            for (auto& label : self->accountLabel_) label->setString("0");
            self->openOver(LayerSafeBoxDialog::create([weak](std::optional<int>) {
                auto bank = std::static_pointer_cast<LayerMyBank>(weak.lock());
                if (bank && bank->parent()) bank->showEdit2(true);
            }, Language::format("SAFE_BOX_NOTICE25", uid, utils::transNumber(gold, 1))));
        }, gold, uid);
        // Reports the request as sent whatever happens in `reqTransferGold`, whereas deposit and
        // withdrawal pass on the result of their own call.
        return true;
    });
}

// --- records ----------------------------------------------------------------------------------

void LayerMyBank::addRecord() {}

// Covers the layer while the list is fetched. The overlay is taken down by the answer, before
// either the rows or the empty text is added.
void LayerMyBank::askRecords() {
    const engine::Vec2 centre = panel()->convertToWorldSpace({kPanel.width / 2, kPanel.height / 2});
    UILoading::create(*this, UILoading::Params{std::string()}, TAG::WAITING, 1990,
                      engine::Vec2{centre.x, centre.y - 50});
    std::weak_ptr<engine::Node> weak = shared_from_this();
    Net.rsqTransferGoldRecord([weak](const json& records) {
        auto self = std::static_pointer_cast<LayerMyBank>(weak.lock());
        if (!self || !self->parent()) return;
        if (auto overlay = self->getChildByTag(TAG::WAITING)) overlay->removeFromParent();
        self->showRecordContent = true;
        // An answer that isn't an array is shown like an empty list.
        if (!records.is_array() || records.empty())
            self->showRecord2();
        else
            self->showRecord(records);
    });
}

void LayerMyBank::showRecord2() {
    addLabel("您还没有转账记录~", 20, {kPageSize.width / 2, kPageSize.height / 2}, {0.5f, 0.5f}, {}, pages_[2])
        ->setName("noRecords");
}

void LayerMyBank::showRecord(const json& records) {
    constexpr float kRow = 33;
    auto list = engine::ScrollView::create({kPageSize.width, kPageSize.height - 10});
    list->setName("recordList");
    list->setPosition({0, 5});
    pages_[2]->addChild(list, 2);
    // The inner area is never smaller than the view, so a short list still starts at the top. With
    // 8 records the rows need 264, less than 290, so the first row is centred at 290 - 16.5 =
    // 273.5; with 20 records the area is 660 and the first row sits at 643.5.
    const float height = std::max(kPageSize.height - 10, kRow * static_cast<float>(records.size()));
    list->setInnerContainerSize({kPageSize.width, height});
    const auto timeText = [](std::int64_t seconds) {
        // Shown in the device's own time zone. The format yields 19 characters for a four-digit
        // year, well within the buffer.
        const std::time_t moment = static_cast<std::time_t>(seconds);
        std::tm local{};
        localtime_r(&moment, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        return std::string(text);
    };
    float y = height - kRow / 2;
    for (const json& r : records) {
        const std::string when = timeText(utils::wholeField(r, "time").value_or(0));
        const std::int64_t gold = utils::wholeField(r, "transfergold").value_or(0);
        const std::int64_t from = utils::wholeField(r, "fromuserid").value_or(0);
        // A sender of 0, or none, selects the text that names the receiver; any other value
        // selects the one that names the sender.
        const std::string text =
            from == 0 ? Language::format("SAFE_BOX_NOTICE30", utils::transNumber(gold, 1),
                                         utils::wholeField(r, "touserid").value_or(0), when)
                      : Language::format("SAFE_BOX_NOTICE31", from, utils::transNumber(gold, 1), when);
        auto row = engine::Node::create();
        row->setContentSize({530, kRow});
        row->setPosition({0, y});
        row->setName("recordRow");
        list->innerContainer().addChild(row);
        addLabel(when, 18, {0, 0}, {0, 0.5f}, {}, row);
        addLabel(text, 18, {180, 0}, {0, 0.5f}, {}, row)->setName("recordText");
        y -= kRow;
    }
}
