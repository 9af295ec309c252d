/*
 * Imitates an app store in memory, with products from a supplied catalogue and no payment service
 * behind it. A product has to be loaded before it can be bought; a purchase then waits as
 * "purchasing" until it is completed or failed from outside, and can be finished after that. Each
 * state change is sent to the single listener through the scheduler as a copy of the record, not
 * during the call that made it. Records stay stored after finishing, so later queries and restores
 * still find them.
 */
#include "engine/IAPStore.h"

#include <algorithm>

#include "engine/ErrorBoundary.h"
#include "engine/Log.h"

namespace engine {

using nlohmann::json;

namespace {

// The JSON null that transaction returns for an unknown id; it is static so that the returned
// reference stays valid.
const json kNoTransaction;

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

DesktopIAPStore::DesktopIAPStore(Scheduler& scheduler) : scheduler_(scheduler) {}

// The scheduled callbacks capture this, so they must be gone before the object is.
DesktopIAPStore::~DesktopIAPStore() { scheduler_.unscheduleAllFor(this); }

// Anything but an array becomes an empty catalogue, which loadProducts can still search. Products
// already loaded stay loaded.
void DesktopIAPStore::setCatalogue(json products) {
    catalogue_ = products.is_array() ? std::move(products) : json::array();
}

// The first call wins; later ones return false and change nothing.
bool DesktopIAPStore::setTransactionListener(TransactionListener listener) {
    if (listenerSet_) return false;
    listenerSet_ = true;
    listener_ = std::move(listener);
    return true;
}

// Looks the ids up at once but reports through the scheduler. Just one load can be pending: a new
// call drops the earlier one, whose done is then not called. An id asked for twice appears twice
// in the result.
void DesktopIAPStore::loadProducts(const std::vector<std::string>& productIdentifiers, ProductsLoaded done) {
    cancelLoadProducts();
    json products = json::array();
    json invalid = json::array();
    for (const auto& id : productIdentifiers) {
        auto it = std::find_if(catalogue_.begin(), catalogue_.end(),
                               [&](const json& p) { return p.value("productIdentifier", "") == id; });
        if (it == catalogue_.end()) {
            invalid.push_back(id);
        } else {
            products.push_back(*it);
        }
    }
    pendingLoad_ = scheduler_.scheduleOnce(
        [this, products, invalid, done] {
            // Cleared first, so that a load started from done is kept as the new pending one.
            // Products are marked as loaded before done runs, which lets done purchase them
            // straight away.
            pendingLoad_ = 0;
            for (const auto& p : products) loaded_[p["productIdentifier"].get<std::string>()] = true;
            if (done) errors::guard("store products", [&] { done(products, invalid); });
        },
        0, this);
}

void DesktopIAPStore::cancelLoadProducts() {
    scheduler_.unschedule(pendingLoad_);
    pendingLoad_ = 0;
}

bool DesktopIAPStore::isProductLoaded(const std::string& productIdentifier) const {
    return loaded_.count(productIdentifier) > 0;
}

std::string DesktopIAPStore::newTransaction(json record) {
    std::string id = "desktop-" + std::to_string(nextTransaction_++);
    record["transactionIdentifier"] = id;
    transactions_[id] = std::move(record);
    // Keeps the order of creation, which the ids do not give as text: "desktop-10" sorts before
    // "desktop-2".
    order_.push_back(id);
    return id;
}

// The id must exist, since at() throws otherwise; callers pass one they have just created or
// found.
void DesktopIAPStore::deliver(const std::string& transactionIdentifier) {
    // Each change is delivered as it was made, so purchasing then purchased arrive in turn
    // even when both happen within one frame.
    scheduler_.scheduleOnce(
        [this, snapshot = transactions_.at(transactionIdentifier)] {
            // The listener is looked up when the callback runs, so one set after the change but
            // before this moment still hears of it. With none set, the event is lost.
            if (listener_) errors::guard("store transaction", [&] { listener_(snapshot); });
        },
        0, this);
}

// Records a transaction in either case. For a product that is not loaded, the listener gets a
// single "failed" event with no "purchasing" before it.
void DesktopIAPStore::purchase(const std::string& productIdentifier, int quantity) {
    json record = {{"productIdentifier", productIdentifier}, {"quantity", quantity}, {"state", "purchasing"}};
    if (!isProductLoaded(productIdentifier)) {
        record["state"] = "failed";
        record["errorCode"] = 0;
        record["errorString"] = "product not loaded: " + productIdentifier;
    }
    deliver(newTransaction(std::move(record)));
}

// Settles a purchase once: only "purchasing" may change, so a second call, or one after
// failPurchase, returns false and sends nothing.
bool DesktopIAPStore::completePurchase(const std::string& transactionIdentifier) {
    auto it = transactions_.find(transactionIdentifier);
    if (it == transactions_.end() || it->second["state"] != "purchasing") return false;
    it->second["state"] = "purchased";
    it->second["receipt"] = "receipt-" + transactionIdentifier;
    deliver(transactionIdentifier);
    return true;
}

bool DesktopIAPStore::failPurchase(const std::string& transactionIdentifier, int errorCode,
                                   const std::string& errorString) {
    auto it = transactions_.find(transactionIdentifier);
    if (it == transactions_.end() || it->second["state"] != "purchasing") return false;
    it->second["state"] = "failed";
    it->second["errorCode"] = errorCode;
    it->second["errorString"] = errorString;
    deliver(transactionIdentifier);
    return true;
}

void DesktopIAPStore::finishTransaction(const std::string& transactionIdentifier) {
    auto it = transactions_.find(transactionIdentifier);
    // A purchase still in progress cannot be finished.
    if (it == transactions_.end() || it->second["state"] == "purchasing") {
        ENGINE_LOG(Warn) << "iap: finish of unknown or unsettled transaction " << transactionIdentifier;
        return;
    }
    // Finishing twice is harmless, as the id is stored once.
    if (!contains(finished_, transactionIdentifier)) finished_.push_back(transactionIdentifier);
}

// Gives each purchased transaction a new record, finished or not: desktop-1 may come back as
// desktop-2, with desktop-1 as its original and the same receipt. The ids are collected first
// because newTransaction appends to order_. The copies are in state "restored", so a later restore
// does not copy them again.
void DesktopIAPStore::restoreTransactions() {
    std::vector<std::string> purchased;
    for (const auto& id : order_)
        if (transactions_[id]["state"] == "purchased") purchased.push_back(id);
    for (const auto& id : purchased) {
        json restored = transactions_[id];
        restored["state"] = "restored";
        restored["originalTransactionIdentifier"] = id;
        deliver(newTransaction(std::move(restored)));
    }
}

std::vector<std::string> DesktopIAPStore::pendingPurchases() const {
    std::vector<std::string> out;
    for (const auto& id : order_)
        if (transactions_.at(id).value("state", "") == "purchasing") out.push_back(id);
    return out;
}

// Lists what has settled, whether purchased, failed or restored, and still waits for
// finishTransaction, oldest first.
std::vector<std::string> DesktopIAPStore::unfinishedTransactions() const {
    std::vector<std::string> out;
    for (const auto& id : order_)
        if (transactions_.at(id).value("state", "") != "purchasing" && !contains(finished_, id)) out.push_back(id);
    return out;
}

// The reference is to the stored record, so it shows later state changes, unlike the copies the
// listener receives.
const json& DesktopIAPStore::transaction(const std::string& transactionIdentifier) const {
    auto it = transactions_.find(transactionIdentifier);
    return it == transactions_.end() ? kNoTransaction : it->second;
}

}  // namespace engine
