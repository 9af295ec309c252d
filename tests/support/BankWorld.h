#pragma once
// The bank's world for end-to-end tests: `Net` connected to a TestGameServer with the bank,
// transfer, profile and user-detail scripts over one ledger, the operator's SMS endpoint on a
// TestHttpServer, an account store on a scratch folder holding a phone number, and the popup
// overlays of `game` on the running scene. The connection counts as the player kUid.

#include <memory>
#include <string>
#include <vector>

#include "engine/Button.h"
#include "engine/EditBox.h"
#include "sim/Ledger.h"
#include "sim/TestHttpServer.h"
#include "sim/operator/SmsEndpoint.h"
#include "sim/scripts/BankScript.h"
#include "sim/scripts/NoticeScript.h"
#include "sim/scripts/UserDetailScript.h"
#include "support/NetFixture.h"

namespace test_support {

class BankWorld : public NetFixture {
protected:
    static constexpr std::int32_t kUid = 5001;
    static constexpr const char* kPhone = "13800138000";

    BankWorld();
    ~BankWorld() override;

    // The player record from the ledger (vm, depositGold) with the other fields given.
    void loadPlayer(int vipType = 0, int hasBankPassword = 0);
    Account account() { return ledger->get(kUid); }

    // Taps a button (by name) of the popup overlay; false when there is none, it is hidden.
    bool press(const std::string& name);
    std::shared_ptr<engine::Button> button(const std::string& name) const;
    std::shared_ptr<engine::EditBox> field(const std::string& name) const;
    // Taps the field, types the text and confirms it.
    void type(const std::string& fieldName, const std::string& text);
    // Waits until the server has `count` requests of the id in all.
    bool waitRequests(int id, std::size_t count);
    std::size_t requests(int id) const;
    bool toasted(const std::string& text) const;
    std::string toastOf(const char* key) const;

    ScopedWritableFolder folder;
    TestHttpServer services;
    std::shared_ptr<Ledger> ledger = std::make_shared<Ledger>(Account{.gold = 500'000, .bank = 300'000});
    std::shared_ptr<bank_script::State> bank;
    std::shared_ptr<notice_script::State> notices;
    std::shared_ptr<user_detail_script::Players> details;
    std::shared_ptr<sms_endpoint::State> sms;
    engine::NodePtr scene;
};

}  // namespace test_support
