#pragma once
// The payment tests' world: `Net` on a TestGameServer, the operator's three HTTP servers with
// the payment endpoints over one ledger, the desktop native host and App Store stand-in, an
// in-app purchase wrapper on a scratch folder, and the client on iOS unless a test says
// otherwise. pump() polls the game server and hands it what the operator queued.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/IAPStore.h"
#include "engine/Node.h"
#include "engine/NativeHost.h"
#include "sim/Ledger.h"
#include "sim/TestHttpServer.h"
#include "sim/operator/OperatorHttp.h"
#include "sim/operator/OperatorScript.h"
#include "support/NetFixture.h"

namespace paytest {

inline constexpr std::int32_t kUid = 5001;

// A configuration row as the operator publishes it (one-letter fields).
nlohmann::json goodsRow(const std::string& id, int price, const std::string& product, long long gold = 0,
                        int diamonds = 0, int value = 0);
// The same goods as the client keeps it.
nlohmann::json goodsRecord(const std::string& id, int price, const std::string& product, const std::string& name);

class PayFixture : public test_support::NetFixture {
protected:
    PayFixture();
    ~PayFixture() override;

    bool pump(const std::function<bool()>& done);
    void pumpFor(double fakeSeconds);
    // The wrapper over the scratch folder's cache, made afresh (a restart of the app).
    void makeWrapper();
    // Starts a store purchase of the product and lets the store report it as purchased.
    std::string buyOnStore(const std::string& product);
    std::vector<std::string> alertTexts() const;  // "title / text" of the open alerts
    void closeAlerts();
    std::size_t held() const;

    test_support::ScopedWritableFolder folder;
    test_support::TestHttpServer pictures, services, content;
    std::shared_ptr<test_support::Ledger> ledger = std::make_shared<test_support::Ledger>();
    nlohmann::json config;
    std::shared_ptr<test_support::operator_http::State> site;
    std::shared_ptr<test_support::operator_script::State> op;
    engine::DesktopNativeHost host;
    std::unique_ptr<engine::DesktopIAPStore> store;
    engine::NodePtr scene;
};

}  // namespace paytest
