#pragma once
// The in-app purchase store of iOS as the client sees it, and a desktop stand-in that a
// test (or a developer) drives by hand.
//
// Products and transactions are JSON records as the store delivers them:
//   product:     {"productIdentifier", "localizedTitle", "localizedDescription", "price", "priceLocale"}
//   transaction: {"transactionIdentifier", "productIdentifier", "quantity",
//                 "state": "purchasing" | "purchased" | "failed" | "restored",
//                 "receipt" (purchased and restored), "originalTransactionIdentifier" (restored),
//                 "errorCode", "errorString" (failed)}
// Every answer arrives later, on the frame loop, never inside the call that asked.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Scheduler.h"

namespace engine {

class IAPStore {
public:
    using TransactionListener = std::function<void(const nlohmann::json& transaction)>;
    using ProductsLoaded =
        std::function<void(const nlohmann::json& products, const nlohmann::json& invalidProductIdentifiers)>;

    virtual ~IAPStore() = default;

    virtual bool canMakePurchases() const = 0;
    // Every transaction state change goes to this one listener. The store takes one
    // registration per run: a second one is refused (false) and changes nothing.
    virtual bool setTransactionListener(TransactionListener listener) = 0;

    virtual void loadProducts(const std::vector<std::string>& productIdentifiers, ProductsLoaded done) = 0;
    virtual void cancelLoadProducts() = 0;  // the pending answer is dropped
    virtual bool isProductLoaded(const std::string& productIdentifier) const = 0;

    virtual void purchase(const std::string& productIdentifier, int quantity = 1) = 0;
    // Tells the store the app has taken the transaction; until then the store keeps it.
    virtual void finishTransaction(const std::string& transactionIdentifier) = 0;
    // Re-delivers earlier purchases as "restored" transactions.
    virtual void restoreTransactions() = 0;
};

class DesktopIAPStore final : public IAPStore {
public:
    explicit DesktopIAPStore(Scheduler& scheduler);  // the scheduler must outlive the store
    ~DesktopIAPStore() override;

    // What the store sells: product records as above.
    void setCatalogue(nlohmann::json products);
    void setCanMakePurchases(bool can) { canMakePurchases_ = can; }

    bool canMakePurchases() const override { return canMakePurchases_; }
    bool setTransactionListener(TransactionListener listener) override;
    void loadProducts(const std::vector<std::string>& productIdentifiers, ProductsLoaded done) override;
    void cancelLoadProducts() override;
    bool isProductLoaded(const std::string& productIdentifier) const override;
    void purchase(const std::string& productIdentifier, int quantity = 1) override;
    void finishTransaction(const std::string& transactionIdentifier) override;
    void restoreTransactions() override;

    // Driving the stand-in. Each delivers the new state to the listener on the next frame
    // and returns false for an identifier that is not a purchase in progress.
    bool completePurchase(const std::string& transactionIdentifier);
    bool failPurchase(const std::string& transactionIdentifier, int errorCode, const std::string& errorString);

    std::vector<std::string> pendingPurchases() const;        // still "purchasing"
    std::vector<std::string> unfinishedTransactions() const;  // delivered, not yet finished
    const std::vector<std::string>& finishedTransactions() const { return finished_; }
    const nlohmann::json& transaction(const std::string& transactionIdentifier) const;  // null when unknown

private:
    std::string newTransaction(nlohmann::json record);
    void deliver(const std::string& transactionIdentifier);

    Scheduler& scheduler_;
    bool canMakePurchases_ = true;
    nlohmann::json catalogue_ = nlohmann::json::array();
    std::map<std::string, bool> loaded_;
    TimerHandle pendingLoad_ = 0;
    TransactionListener listener_;
    bool listenerSet_ = false;
    std::uint64_t nextTransaction_ = 1;
    std::map<std::string, nlohmann::json> transactions_;
    std::vector<std::string> order_;  // transaction identifiers in creation order
    std::vector<std::string> finished_;
};

}  // namespace engine
