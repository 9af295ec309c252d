#pragma once
// The bank popup: gold moves between the gold carried (`vm`) and the bank (`depositGold`) in
// units of 10,000, within the VIP level's cap; the password button sets or changes the bank
// password. Tabs 2 (transfer) and 3 (records) exist while `myBankswitch` of `game` is true.
// Nothing of the screen outlives it but the remembered bank password of `game`.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/EventDispatcher.h>

#include "dialog/PanelPopup.h"

class LayerMyBank : public dialog::PanelPopup {
public:
    static constexpr engine::Size kPanel{570, 370};
    static constexpr int kPopupDepth = 999;

    static std::shared_ptr<LayerMyBank> create();
    LayerMyBank();

    void initView();
    void addTabBtns();
    void addPageView();
    void addAccess();
    void showPwdBtn();
    void showEdit(bool visible);
    std::string upperLimit() const;
    // Reads a typed amount in units: not above 0 -> SAFE_BOX_NOTICE2, past 2,000,000,000
    // gold -> SAFE_BOX_NOTICE3 (each a toast and false).
    bool verificationGold(const std::string& text) const;
    void selectTab(int tab);

    // Transfer page and records.
    void addTransferAccounts();
    void addTransferAccountsContents();
    void showEdit2(bool visible);
    // A typed receiver uid: empty -> SAFE_BOX_NOTICE16; not digits, more than 10 of them or
    // past the i32 wire field -> SAFE_BOX_NOTICE17; the own uid -> SAFE_BOX_NOTICE32.
    bool checkUID(const std::string& text) const;
    static int lowestVIP();
    static std::string showProportion();
    void addRecord();
    void showRecord(const nlohmann::json& records);
    void showRecord2();

    // The cap text of a VIP level: "无上限" for -1; nothing when the level has no row.
    static std::optional<std::string> capText(int level, int decimals);
    static std::optional<std::int64_t> vipValue(int level, const char* field);

    void onEnter() override;
    void onExit() override;

private:
    enum Row { Deposit = 0, Withdraw = 1 };
    // The texts that follow the VIP level (the level and cap line, the limits).
    void refreshLevel();
    void addRow(Row row, float y);
    void editEvent(Row row, engine::EditBox& box, engine::EditBox::EventType event);
    void refreshHeader();
    void deposit();
    void withdraw();
    void withdrawWith(std::int64_t gold, const std::string& password);
    void openNotice(const std::string& text);
    void openOver(const engine::NodePtr& popup);
    void closeBank();
    void transferEditEvent(int index, engine::EditBox& box, engine::EditBox::EventType event);
    void transfer();
    void askRecords();
    // A bank move or transfer through the paid-request hold: while it is in flight the bank
    // shows the in-flight overlay; once settled the overlay goes and the figures are redrawn
    // from the player record (the server's).
    void sendPaid(int replyId, const std::function<bool()>& send);
    void showInFlight(int replyId);
    void paidSettled();

    std::array<std::int64_t, 2> accessNum{0, 0};
    std::array<std::shared_ptr<display::TTFLabel>, 2> countLabel_;
    std::array<std::shared_ptr<engine::EditBox>, 2> editBox_;
    std::shared_ptr<display::TTFLabel> safeBoxDepositGold, safeBoxVm;
    std::shared_ptr<engine::Button> setPwdBtn, forgetBtn;
    std::array<engine::NodePtr, 3> pages_;
    std::array<std::shared_ptr<engine::Button>, 3> tabs_;
    int tab_ = 1;
    bool transferBuilt_ = false;
    bool showRecordContent = false;
    std::array<std::int64_t, 2> accountNum{0, 0};  // amount in units, receiver uid
    std::array<std::shared_ptr<display::TTFLabel>, 2> accountLabel_;
    std::array<std::shared_ptr<engine::EditBox>, 2> accountBox_;
    std::shared_ptr<display::TTFLabel> carryLabel;
    bool AccountsContents = false;
    engine::ListenerHandle levelListener_{};  // OWN_INFO_REFRESHED while on the screen
};
