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
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

using nlohmann::json;

namespace {

constexpr std::uint8_t kTransparent = 0;
constexpr float kPageLeft = 120;  // pages sit right of the tab column
constexpr engine::Size kPageSize{440, 300};
constexpr const char* kNoCap = "无上限";

void toastKey(std::string_view key) { utils::showToast(std::string(Language::get(key))); }

std::int64_t playerValue(const char* field) { return utils::wholeField(game.player, field).value_or(0); }

int vipLevel() { return static_cast<int>(playerValue("vipType")); }

std::string fill(std::string_view pattern, const std::string& value) {
    return Language::formatText(pattern, std::array{value});
}

}  // namespace

std::shared_ptr<LayerMyBank> LayerMyBank::create() { return std::make_shared<LayerMyBank>(); }

LayerMyBank::LayerMyBank() : PanelPopup(kPanel, "我的银行", kTransparent) { initView(); }

std::optional<std::int64_t> LayerMyBank::vipValue(int level, const char* field) {
    // The row of level n stands at position n + 1 (level 0 first); a level past the table has none.
    if (level < 0 || !game.vip.is_array() || static_cast<std::size_t>(level) >= game.vip.size()) return std::nullopt;
    return utils::wholeField(game.vip[static_cast<std::size_t>(level)], field);
}

std::optional<std::string> LayerMyBank::capText(int level, int decimals) {
    const auto cap = vipValue(level, "maxsavegold");
    if (!cap) return std::nullopt;
    if (*cap == -1) return std::string(kNoCap);
    return utils::transNumber(*cap, decimals);
}

void LayerMyBank::initView() {
    addCloseButton([this] { closeBank(); });
    addTabBtns();
    addPageView();
    showPwdBtn();
    selectTab(1);
}

void LayerMyBank::addTabBtns() {
    static constexpr std::array<const char*, 3> kTitles{"存 取", "转 账", "记 录"};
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
}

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
    if (tab == 2 && !transferBuilt_) transferBuilt_ = true;
}

void LayerMyBank::showPwdBtn() {
    const engine::Vec2 at{kPanel.width - 90, kPanel.height - 30};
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
    addLabel(upperLimit(), 16, {kPageSize.width / 2, 45}, {0.5f, 0.5f}, {kPageSize.width - 10, 80}, page)
        ->setName("limits");
    refreshHeader();
}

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
    addLabel("万", 20, {220, y}, {0.5f, 0.5f}, {}, page);
    addButton("+", {260, y}, {44, 44}, [this, row] {
        if (accessNum[row] * bank::kUnit < bank::kMaxGold) ++accessNum[row];
        countLabel_[row]->setString(std::to_string(accessNum[row]));
    }, key + "Plus", page);
    addButton(row == Deposit ? "存入" : "取出", {360, y}, {110, 46}, [this, row] {
        if (row == Deposit) deposit(); else withdraw();
    }, key, page);
    box->setEventCallback([this, row](engine::EditBox& b, engine::EditBox::EventType event) { editEvent(row, b, event); });
    editBox_[row] = box;
}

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
            if (text.empty()) break;
            const std::int64_t typed = bank::wholeNumber(text).value_or(0);
            if (typed == count) break;
            if (!verificationGold(text)) {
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

void LayerMyBank::showEdit(bool visible) {
    for (auto& box : editBox_)
        if (box) box->setVisible(visible);
}

void LayerMyBank::openOver(const engine::NodePtr& popup) {
    if (game.tipLayer) game.tipLayer->addChild(popup, kPopupDepth);
}

void LayerMyBank::openNotice(const std::string& text) {
    showEdit(false);
    refreshHeader();
    std::weak_ptr<engine::Node> weak = shared_from_this();
    openOver(LayerSafeBoxDialog::create([weak](std::optional<int>) {
        auto self = std::static_pointer_cast<LayerMyBank>(weak.lock());
        if (self && self->parent()) self->showEdit(true);
    }, text));
}

void LayerMyBank::deposit() {
    const std::int64_t gold = accessNum[Deposit] * bank::kUnit;
    if (gold == 0) return toastKey("SAFE_BOX_NOTICE28");
    if (playerValue("vm") < gold) return toastKey("SAFE_BOX_NOTICE4");
    const auto cap = vipValue(vipLevel(), "maxsavegold");
    if (cap && *cap != -1 && playerValue("depositGold") + gold > *cap) {
        utils::showToast(Language::format("SAFE_BOX_NOTICE13", stringex::formatNum(json(*cap)).value_or("")));
        return;
    }
    std::weak_ptr<engine::Node> weak = shared_from_this();
    utils::sendPaidRequest(NET_CONFIG::MSG_RESP_DEPOSIT, [weak, gold] {
        return Net.userDeposit(gold, [weak, gold] {
            auto self = std::static_pointer_cast<LayerMyBank>(weak.lock());
            if (self && self->parent()) self->openNotice(fill("成功存入金币%s", utils::transNumber(gold, 1)));
        });
    });
}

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
        if (result == 1)
            self->openNotice(Language::format("SAFE_BOX_NOTICE26", utils::transNumber(gold, 1)));
        else
            self->showEdit(true);
    }));
}

void LayerMyBank::withdrawWith(std::int64_t gold, const std::string& password) {
    std::weak_ptr<engine::Node> weak = shared_from_this();
    utils::sendPaidRequest(NET_CONFIG::MSG_RESP_WITHDRAW, [weak, gold, password] {
        return Net.userWithdraw(gold, password, [weak, gold](int) {
            auto self = std::static_pointer_cast<LayerMyBank>(weak.lock());
            if (self && self->parent())
                self->openNotice(Language::format("SAFE_BOX_NOTICE26", utils::transNumber(gold, 1)));
        });
    });
}

void LayerMyBank::closeBank() {
    auto self = shared_from_this();
    removeFromParent();
}
