/*
 * Sits between the store and the game so that a settled transaction reaches disk before the store
 * is told it is finished. Creation first loads the cached records, then merges those from
 * set-aside copies, and only then registers for deliveries. Each delivery is checked, saved,
 * finished or held back, and dispatched as an event. Every path that changes the records goes
 * through one cache write, which also finishes the transactions held back earlier.
 */
#include "tq_framework/IAPWrapper.h"

#include <algorithm>
#include <map>

#include <engine/FileUtils.h>
#include <engine/Log.h>

namespace tq {
namespace {

using nlohmann::json;

// Guards every later read of the identifier as a string, which would throw on another type.
bool hasIdentifier(const json& transaction) {
    return transaction.is_object() && transaction.contains("transactionIdentifier") &&
           transaction["transactionIdentifier"].is_string();
}

bool inProgress(const std::string& state) { return state == "purchasing" || state == "deferred"; }

// Maps a settled state to its event: "restored" gives TRANSACTION_RESTORED, while an absent or
// unlisted state gives TRANSACTION_UNKNOWN_ERROR.
const char* eventFor(const std::string& state) {
    static const std::map<std::string, const char*> kEvents = {
        {"purchased", IAPWrapper::TRANSACTION_PURCHASED},
        {"restored", IAPWrapper::TRANSACTION_RESTORED},
        {"failed", IAPWrapper::TRANSACTION_FAILED},
    };
    auto it = kEvents.find(state);
    return it != kEvents.end() ? it->second : IAPWrapper::TRANSACTION_UNKNOWN_ERROR;
}

}  // namespace

std::shared_ptr<IAPWrapper> IAPWrapper::create(engine::IAPStore& store, const std::string& path,
                                               const std::string& filename, bool isEncrypt, const std::string& key) {
    auto wrapper = std::make_shared<IAPWrapper>(store, path, filename, isEncrypt, key);
    // The listener holds the wrapper weakly, so the store's copy of it does not prolong the
    // wrapper's life.
    std::weak_ptr<IAPWrapper> weak = wrapper;
    wrapper->registered_ = store.setTransactionListener([weak](const json& transaction) {
        if (auto self = weak.lock()) self->transactionCallback(transaction);
    });
    if (!wrapper->registered_) {
        ENGINE_LOG(Warn) << "iap: the store refused the transaction listener";
    }
    return wrapper;
}

IAPWrapper::IAPWrapper(engine::IAPStore& store, const std::string& path, const std::string& filename,
                       bool isEncrypt, const std::string& key)
    : store_(store), cache_(path, filename, isEncrypt, key) {
    cache_.setWritesAtOnce(true);  // a transaction is finished only once its receipt is on disk
    const json held = cache_.get(TRANSACTIONS_KEY);
    if (held.is_object()) transactions_ = held;
    // Runs after the main file is loaded, because records already held win over those in the
    // copies.
    mergeKeptAside();
}

void IAPWrapper::mergeKeptAside() {
    auto& files = engine::FileUtils::shared();
    std::vector<std::string> read;
    for (const std::string& copy : files.keptAsideCopies(cache_.filePath())) {
        const std::optional<json> map = cache_.readKeptAside(copy);
        if (!map) continue;  // still unreadable: tried again at the next start
        // A readable copy counts as read even if it holds no transactions, so it is marked too and
        // not opened again.
        read.push_back(copy);
        auto it = map->find(TRANSACTIONS_KEY);
        if (it == map->end() || !it->is_object()) continue;
        for (const auto& [id, transaction] : it->items()) {
            // With the same identifier in two copies, the one listed first is kept.
            if (!hasIdentifier(transaction) || transactions_.contains(id)) continue;
            transactions_[id] = transaction;
            ENGINE_LOG(Info) << "iap: transaction " << id << " taken back from " << copy;
        }
    }
    if (read.empty()) return;
    // The copies are renamed only after the merged map is on disk; renaming first could lose their
    // records if the write failed.
    if (!writeCache()) {
        ENGINE_LOG(Error) << "iap: the cache could not be written; the set-aside copies stay for the next start";
        return;
    }
    // Read once: a receipt the server takes later must not come back from a copy.
    for (const std::string& copy : read) files.renameFile(copy, copy + ".merged");
}

bool IAPWrapper::writeCache() {
    // LocalStorage::set rewrites the file even when the map is unchanged.
    if (!cache_.set(TRANSACTIONS_KEY, transactions_)) return false;
    std::vector<std::string> held;
    // Emptied before the store is called, so each held identifier is handed over once per
    // successful write.
    held.swap(finishHeldBack_);
    for (const auto& id : held) store_.finishTransaction(id);
    return true;
}

bool IAPWrapper::saveTransaction(const json& transaction) {
    if (!hasIdentifier(transaction)) {
        ENGINE_LOG(Error) << "saveTransaction with no transactionIdentifier";
        return false;
    }
    // A record with the same identifier is replaced. It stays in memory even if the write fails,
    // so the next successful rewrite stores it.
    transactions_[transaction["transactionIdentifier"].get<std::string>()] = transaction;
    return writeCache();
}

void IAPWrapper::transactionCallback(const json& transaction) {
    if (!hasIdentifier(transaction)) {
        ENGINE_LOG(Error) << "transactionCallback with broken event";
        return;
    }
    const std::string id = transaction["transactionIdentifier"].get<std::string>();
    const std::string state = transaction.value("state", "");
    if (inProgress(state)) {
        ENGINE_LOG(Debug) << "iap: transaction " << id << " is " << state;
        return;
    }
    if (saveTransaction(transaction)) {
        store_.finishTransaction(id);
    } else {
        // Not finished: the store keeps it until the record is safely on disk.
        ENGINE_LOG(Error) << "iap: transaction " << id << " could not be cached; it stays unfinished";
        // A redelivery during repeated write failures must not list the identifier twice.
        if (std::find(finishHeldBack_.begin(), finishHeldBack_.end(), id) == finishHeldBack_.end())
            finishHeldBack_.push_back(id);
    }
    // Listeners hear of the transaction whether or not it could be cached.
    events_.dispatch(eventFor(state), {{"transaction", transaction}});
}

bool IAPWrapper::removeLocalTransaction(const json& transaction) {
    if (!hasIdentifier(transaction)) {
        ENGINE_LOG(Error) << "removeLocalTransaction with no transaction";
        return false;
    }
    // The record leaves memory before the write, so after a failed rewrite the file still lists it
    // until a later write succeeds.
    if (transactions_.erase(transaction["transactionIdentifier"].get<std::string>()) == 0) return false;
    return writeCache();
}

void IAPWrapper::loadProducts(const std::vector<std::string>& productsId) {
    std::weak_ptr<IAPWrapper> weak = weak_from_this();
    store_.loadProducts(productsId, [weak](const json& products, const json& invalidProducts) {
        auto self = weak.lock();
        if (!self) return;
        // Each answer replaces the whole product table, so products from an earlier request are
        // gone unless they are listed again.
        self->products_ = json::object();
        for (const auto& product : products)
            if (product.is_object() && product.contains("productIdentifier") &&
                product["productIdentifier"].is_string())
                self->products_[product["productIdentifier"].get<std::string>()] = product;
        // The event carries the store's lists unfiltered, including products the table skipped for
        // lacking a text identifier.
        self->events_.dispatch(LOAD_PRODUCTS_FINISHED, {{"products", products}, {"invalidProducts", invalidProducts}});
    });
}

json IAPWrapper::getProductDetails(const std::string& productId) const {
    auto it = products_.find(productId);
    return it != products_.end() ? *it : json();
}

}  // namespace tq
