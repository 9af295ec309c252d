#pragma once
// `IAPWrapper` of the framework: the platform's in-app purchase store behind named events,
// with every transaction the store delivers kept in an encrypted LocalStorage file until the
// caller says the payment server has taken it (removeLocalTransaction).
//
// A delivered transaction is written to the cache before it is finished with the store; when
// that write fails it is not finished, so the store keeps and re-delivers it, and it is
// finished after the next successful rewrite of the cache. A wrapper made at the next start
// holds every record that was not removed, also those of a cache file that an earlier start
// had to move aside (see mergeKeptAside). The cache file holds
// {"TRANSTION_KEY": {transactionIdentifier: record, ...}}.
//
// Transactions still in progress ("purchasing", "deferred") are not settled: the store
// delivers them again when they are, so they are neither cached, finished nor dispatched.
//
// The store accepts one listener per run, so make one wrapper per run; it must outlive the
// wrapper. Store answers arrive on the frame loop and reach the wrapper only while it lives.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <engine/EventDispatcher.h>
#include <engine/IAPStore.h>

#include "tq_framework/LocalStorage.h"

namespace tq {

class IAPWrapper : public std::enable_shared_from_this<IAPWrapper> {
public:
    // Event names; each payload names its record as below.
    static constexpr const char* LOAD_PRODUCTS_FINISHED = "LOAD_PRODUCTS_FINISHED";  // {products, invalidProducts}
    static constexpr const char* TRANSACTION_PURCHASED = "TRANSACTION_PURCHASED";    // {transaction}
    static constexpr const char* TRANSACTION_RESTORED = "TRANSACTION_RESTORED";
    static constexpr const char* TRANSACTION_FAILED = "TRANSACTION_FAILED";
    static constexpr const char* TRANSACTION_UNKNOWN_ERROR = "TRANSACTION_UNKNOWN_ERROR";
    static constexpr const char* TRANSACTIONS_KEY = "TRANSTION_KEY";

    // Opens the cache (as LocalStorage's arguments) and registers with the store.
    static std::shared_ptr<IAPWrapper> create(engine::IAPStore& store, const std::string& path,
                                              const std::string& filename, bool isEncrypt, const std::string& key);

    // The held records by transactionIdentifier (the live map).
    nlohmann::json& getAllTransactions() { return transactions_; }
    // Holds the record (it must carry a text transactionIdentifier) and rewrites the cache.
    // False when the record has no identifier or the cache was not written.
    bool saveTransaction(const nlohmann::json& transaction);
    // Forgets the held record with that identifier and rewrites the cache. A record without
    // identifier, or one not held, changes nothing and writes nothing. False when nothing
    // was removed or the rewrite failed.
    bool removeLocalTransaction(const nlohmann::json& transaction);

    bool canMakePurchases() const { return store_.canMakePurchases(); }
    void loadProducts(const std::vector<std::string>& productsId);
    // A copy of the loaded product, null when not loaded.
    nlohmann::json getProductDetails(const std::string& productId) const;
    void cancelLoadProducts() { store_.cancelLoadProducts(); }
    bool isProductLoaded(const std::string& productId) const { return store_.isProductLoaded(productId); }
    // The result comes later through the transaction events.
    void purchaseProduct(const std::string& productId) { store_.purchase(productId); }

    engine::EventDispatcher& events() { return events_; }
    // False when the store refused the wrapper's registration (it then gets no transactions).
    bool registered() const { return registered_; }
    const LocalStorage& cache() const { return cache_; }

    IAPWrapper(engine::IAPStore& store, const std::string& path, const std::string& filename, bool isEncrypt,
               const std::string& key);  // use create()

private:
    void transactionCallback(const nlohmann::json& transaction);
    // Takes back the held records of cache files that were moved aside (damaged, or not
    // readable with the key of that start) once a copy can be read, and marks the copy read
    // ("<copy>.merged"), so no receipt is lost and none comes back twice.
    void mergeKeptAside();
    bool writeCache();

    engine::IAPStore& store_;
    LocalStorage cache_;
    nlohmann::json transactions_ = nlohmann::json::object();
    nlohmann::json products_ = nlohmann::json::object();
    std::vector<std::string> finishHeldBack_;  // delivered while the cache could not be written
    engine::EventDispatcher events_;
    bool registered_ = false;
};

}  // namespace tq
