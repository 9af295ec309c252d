#pragma once
// The account popups' world: `Net` on a TestGameServer with the login and account scripts
// over one account book, the SMS service on a TestHttpServer as BING_PHONE_URL, the account
// store in a scratch folder, and a scene with the tip and toast overlays.

#include <memory>
#include <string>
#include <vector>

#include <engine/EditBox.h>

#include "sim/TestHttpServer.h"
#include "sim/operator/SmsScript.h"
#include "sim/scripts/AccountScript.h"
#include "sim/scripts/LoginScript.h"
#include "support/NetFixture.h"
#include "user/FriendScreens.h"

namespace accounttest {

inline constexpr std::int64_t kUid = 10001;

// The info centre as the popups see it: counts the calls they make.
class CountingInfo : public LayerMyInfo {
public:
    void addAccountBtn() override { ++accountButtons; }
    void updateMyInfo() override { ++infoRefreshes; }
    int accountButtons = 0;
    int infoRefreshes = 0;
};

class AccountFixture : public test_support::NetFixture {
protected:
    AccountFixture();
    ~AccountFixture() override;

    // Replaces the box's text as typing would (one change event).
    static void type(engine::EditBox& box, const std::string& text);
    // The text of the toast showing now, "" when none.
    std::string toast() const;
    void clearToast();
    std::vector<test_support::sms_script::Fields> smsRequests();
    // Waits until the SMS service has had `count` requests and the client has had time for the answer.
    bool smsAnswered(std::size_t count);

    test_support::ScopedWritableFolder folder;
    test_support::TestHttpServer http;
    std::shared_ptr<test_support::sms_script::State> sms = test_support::sms_script::install(http);
    std::shared_ptr<test_support::login_script::State> login;
    std::shared_ptr<test_support::account_script::State> account;
    std::shared_ptr<CountingInfo> info = std::make_shared<CountingInfo>();
};

}  // namespace accounttest
