/*
 * Tests that in-app purchases survive failures and restarts between the store and the payment
 * server. The store delivers a transaction to the wrapper, which writes it to an encrypted cache
 * file, tells the store that it is finished, and dispatches an event. The record stays in the
 * cache until removeLocalTransaction takes it out. Tests build an AppRun per simulated start over
 * the same folder, pump the scheduler to let the store answer, and make writes fail through the
 * file hook.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <engine/Base64.h>
#include <engine/FileUtils.h>
#include <engine/IAPStore.h>
#include <engine/Json.h>
#include <engine/Log.h>
#include <engine/Scheduler.h>
#include <engine/Xxtea.h>

#include "engine/ScratchFolder.h"
#include "tq_framework/IAPWrapper.h"

namespace {

using engine::DesktopIAPStore;
using nlohmann::json;
using tq::IAPWrapper;

const std::string kCacheFile = "iap_cache.log";
// Shared by the wrapper and cacheOnDisk: if the two used different keys, each check of the file
// would see null.
const std::string kKey = "mold7Up3Zq9XRun2";

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// What the cache file holds, decrypted; null when it is missing or unreadable.
json cacheOnDisk(const std::string& file) {
    // Undoes the layers from the outside in: Base64, then XXTEA, then JSON. A step that fails
    // passes std::nullopt on, so the result is null rather than an exception.
    auto cipher = engine::base64Decode(scratch::readBytes(file));
    auto plain = cipher ? engine::xxteaDecrypt(*cipher, kKey) : std::nullopt;
    auto decoded = plain ? engine::parseJson(*plain) : std::nullopt;
    return decoded ? *decoded : json();
}

// One run of the app: a store stand-in and the wrapper over the cache in `folder`.
struct AppRun {
    // The listeners added here capture this, so an AppRun must stay where it was built and not be
    // copied or moved.
    AppRun(engine::Scheduler& scheduler, const std::string& folder) : store(scheduler) {
        // Only these two products exist for the store; a request for another id comes back as
        // invalid.
        store.setCatalogue(json::array({{{"productIdentifier", "gold.6"}, {"price", 6}},
                                        {{"productIdentifier", "gold.30"}, {"price", 30}}}));
        wrapper = IAPWrapper::create(store, folder, kCacheFile, true, kKey);
        for (const char* name : {IAPWrapper::TRANSACTION_PURCHASED, IAPWrapper::TRANSACTION_RESTORED,
                                 IAPWrapper::TRANSACTION_FAILED, IAPWrapper::TRANSACTION_UNKNOWN_ERROR})
            wrapper->events().addListener(name, [this, name](const json& e) { events.push_back({name, e}); });
    }
    // Declared before wrapper, which works on it: the wrapper pointer is released first and the
    // store destroyed after it.
    DesktopIAPStore store;
    std::shared_ptr<IAPWrapper> wrapper;
    std::vector<std::pair<std::string, json>> events;
};

class IAPWrapperTest : public ::testing::Test {
protected:
    // The write hook and the log capture are global and refer to variables of a test body, so they
    // are taken out after each test.
    ~IAPWrapperTest() override {
        engine::FileUtils::shared().setWriteFaultHook(nullptr);
        engine::log::setCapture(nullptr);
    }
    // The store answers through the scheduler, so a request or a settled purchase has no visible
    // effect until a frame has run.
    void frame() { scheduler.update(1.0 / 30.0); }
    std::string cacheFile() const { return folder / kCacheFile; }

    // Loads the products, buys one and lets the store settle it; the transaction id.
    std::string buy(AppRun& run, const std::string& product, bool pay = true) {
        run.wrapper->loadProducts({product});
        frame();
        run.wrapper->purchaseProduct(product);
        // The purchase just started is the last one in the list; its id is needed to settle it by
        // hand.
        const std::string id = run.store.pendingPurchases().back();
        frame();  // "purchasing" arrives first
        if (pay)
            run.store.completePurchase(id);
        else
            run.store.failPurchase(id, 2, "cancelled");
        frame();
        return id;
    }

    engine::Scheduler scheduler;
    scratch::ScratchFolder folder;
};

TEST_F(IAPWrapperTest, APurchaseIsOnDiskBeforeTheStoreIsToldItIsFinished) {
    AppRun run(scheduler, folder.path());
    std::vector<bool> finishedAtWrite;
    std::string pending;
    // Runs at each file write and notes whether the store had already been told that the purchase
    // is finished. Returning true lets the write go ahead. It reads pending by reference, which is
    // filled in only after the purchase starts.
    engine::FileUtils::shared().setWriteFaultHook([&](const std::string&) {
        finishedAtWrite.push_back(contains(run.store.finishedTransactions(), pending));
        return true;
    });
    run.wrapper->loadProducts({"gold.30"});
    frame();
    run.wrapper->purchaseProduct("gold.30");
    pending = run.store.pendingPurchases().back();
    frame();
    EXPECT_TRUE(run.events.empty()) << "a purchase in progress is not settled";
    EXPECT_TRUE(finishedAtWrite.empty());
    run.store.completePurchase(pending);
    frame();

    // One entry means one write, and false means that the store had not been told yet. In the
    // opposite order, a crash between the two steps would lose a paid purchase.
    EXPECT_EQ(finishedAtWrite, std::vector<bool>{false});
    EXPECT_TRUE(contains(run.store.finishedTransactions(), pending));
    ASSERT_EQ(run.events.size(), 1u);
    EXPECT_EQ(run.events[0].first, IAPWrapper::TRANSACTION_PURCHASED);
    const json record = run.events[0].second["transaction"];
    EXPECT_EQ(record["transactionIdentifier"], pending);
    EXPECT_EQ(record["receipt"], "receipt-" + pending);
    // The file holds one object under TRANSTION_KEY that maps transaction ids to records. That
    // spelling is part of the file format, so changing it would make existing caches read as
    // empty.
    EXPECT_EQ(cacheOnDisk(cacheFile()), json({{"TRANSTION_KEY", {{pending, record}}}}));
}

TEST_F(IAPWrapperTest, AFailedCacheWriteLeavesTheTransactionUnfinishedUntilAWriteSucceeds) {
    AppRun run(scheduler, folder.path());
    bool diskFull = true;
    // Returning false makes the write fail. The lambda reads diskFull by reference, so the test
    // can switch writes back on later.
    engine::FileUtils::shared().setWriteFaultHook([&](const std::string&) { return !diskFull; });
    const std::string paid = buy(run, "gold.30");

    EXPECT_FALSE(contains(run.store.finishedTransactions(), paid));
    EXPECT_TRUE(contains(run.store.unfinishedTransactions(), paid)) << "the store keeps it to deliver again";
    EXPECT_FALSE(std::filesystem::exists(cacheFile()));
    // The record is held in memory although it did not reach the disk, which is what lets a later
    // write include it.
    EXPECT_EQ(run.wrapper->getAllTransactions().count(paid), 1u);
    ASSERT_EQ(run.events.size(), 1u);  // the payment still goes on with the record in memory

    // The next rewrite that lands carries the record, and only then is it finished.
    diskFull = false;
    // Buying a second product triggers a rewrite of the whole cache. It carries both records, so
    // both transactions may now be finished.
    const std::string second = buy(run, "gold.6");
    EXPECT_TRUE(contains(run.store.finishedTransactions(), paid));
    EXPECT_TRUE(contains(run.store.finishedTransactions(), second));
    EXPECT_EQ(cacheOnDisk(cacheFile())["TRANSTION_KEY"].size(), 2u);
}

TEST_F(IAPWrapperTest, ARestartHoldsEveryTransactionUntilItIsRemoved) {
    std::string paid, failed;
    json paidRecord;
    {
        AppRun first(scheduler, folder.path());
        paid = buy(first, "gold.30");
        failed = buy(first, "gold.6", false);
        ASSERT_EQ(first.events.size(), 2u);
        EXPECT_EQ(first.events[1].first, IAPWrapper::TRANSACTION_FAILED);
        EXPECT_EQ(first.events[1].second["transaction"]["errorString"], "cancelled");
        EXPECT_TRUE(contains(first.store.finishedTransactions(), failed));
        // Copied into a variable outside the block, because the first wrapper is gone when it is
        // compared.
        paidRecord = first.wrapper->getAllTransactions()[paid];
    }

    // A new store and a new wrapper over the same folder: what they hold can only have come from
    // the file.
    AppRun second(scheduler, folder.path());
    json& held = second.wrapper->getAllTransactions();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[paid], paidRecord);
    // Failed purchases are kept across a restart as well, not just paid ones.
    EXPECT_EQ(held[failed]["state"], "failed");

    // The payment server took the purchase: only then does it leave the cache.
    EXPECT_TRUE(second.wrapper->removeLocalTransaction(paidRecord));
    // A third start sees the removal on disk: of the two records only the failed one is left.
    EXPECT_EQ(AppRun(scheduler, folder.path()).wrapper->getAllTransactions().size(), 1u);
}

TEST_F(IAPWrapperTest, RemovalOfAnythingNotHeldChangesAndWritesNothing) {
    AppRun run(scheduler, folder.path());
    const std::string paid = buy(run, "gold.30");
    const json record = run.wrapper->getAllTransactions()[paid];
    ASSERT_TRUE(run.wrapper->removeLocalTransaction(record));

    std::string console;
    engine::log::setCapture(&console);
    int writes = 0;
    // The comma expression counts the write and then returns true, so an unexpected write would
    // succeed and show in the count.
    engine::FileUtils::shared().setWriteFaultHook([&](const std::string&) { return ++writes, true; });
    EXPECT_FALSE(run.wrapper->removeLocalTransaction(record));  // already removed
    EXPECT_FALSE(run.wrapper->removeLocalTransaction(json()));
    // A record without a transactionIdentifier cannot be matched to anything held and is refused
    // like the null one.
    EXPECT_FALSE(run.wrapper->removeLocalTransaction({{"state", "purchased"}}));
    EXPECT_EQ(writes, 0);
    EXPECT_NE(console.find("removeLocalTransaction with no transaction"), std::string::npos);
    // Removing the last record leaves a file with an empty map; the file itself is not deleted.
    EXPECT_EQ(cacheOnDisk(cacheFile()), json({{"TRANSTION_KEY", json::object()}}));
}

TEST_F(IAPWrapperTest, ADamagedCacheIsKeptAsideNotOverwritten) {
    scratch::writeBytes(cacheFile(), "not the cache");
    AppRun run(scheduler, folder.path());
    EXPECT_TRUE(run.wrapper->getAllTransactions().empty());
    // The purchase forces a cache write over the damaged name, which is the moment the old bytes
    // could be lost.
    const std::string paid = buy(run, "gold.30");
    EXPECT_EQ(scratch::readBytes(cacheFile() + ".bad"), "not the cache");
    EXPECT_EQ(cacheOnDisk(cacheFile())["TRANSTION_KEY"].count(paid), 1u);
}

TEST_F(IAPWrapperTest, HeldReceiptsOfACacheSetAsideComeBackOnceItCanBeReadAndOnlyOnce) {
    std::string paid;
    {
        AppRun run(scheduler, folder.path());
        paid = buy(run, "gold.30");
    }
    {
        // A start with another key (a lost setting) cannot read the cache: it goes aside.
        DesktopIAPStore store(scheduler);
        // Data that decrypts to nothing usable is treated like a damaged file, so a wrong key does
        // not destroy the receipts.
        auto other = IAPWrapper::create(store, folder.path(), kCacheFile, true, "another key 123456");
        EXPECT_TRUE(other->getAllTransactions().empty());
        EXPECT_TRUE(other->cache().keptAside());
    }
    scratch::writeBytes(cacheFile(), "not the cache");  // and the next cache is damaged too
    json record;
    {
        AppRun run(scheduler, folder.path());
        // The name ending in .bad is taken by the first copy, so the second gets a number rather
        // than replacing it.
        EXPECT_EQ(scratch::readBytes(cacheFile() + ".bad.1"), "not the cache");  // beside the first copy
        ASSERT_EQ(run.wrapper->getAllTransactions().count(paid), 1u) << "the held receipt was lost";
        // The recovered record has been written into the main cache again, so it no longer depends
        // on the copy.
        EXPECT_EQ(cacheOnDisk(cacheFile())["TRANSTION_KEY"].count(paid), 1u);
        record = run.wrapper->getAllTransactions()[paid];
        // The payment server takes it at last.
        EXPECT_TRUE(run.wrapper->removeLocalTransaction(record));
    }
    AppRun again(scheduler, folder.path());
    // If the readable copy were read at each start, a receipt that was already removed would
    // return and be handed in twice.
    EXPECT_TRUE(again.wrapper->getAllTransactions().empty()) << "a copy read once is not read again";
    EXPECT_EQ(scratch::readBytes(cacheFile() + ".bad.1"), "not the cache");  // unreadable: still kept
}

TEST_F(IAPWrapperTest, ProductsAreCopiedFromTheStoresAnswer) {
    AppRun run(scheduler, folder.path());
    json finished;
    run.wrapper->events().addListener(IAPWrapper::LOAD_PRODUCTS_FINISHED, [&](const json& e) { finished = e; });
    run.wrapper->loadProducts({"gold.6", "gold.999"});
    // Still null right after the call, since the store's answer comes with the next frame.
    EXPECT_TRUE(run.wrapper->getProductDetails("gold.6").is_null());
    frame();
    EXPECT_EQ(finished["products"].size(), 1u);
    EXPECT_EQ(finished["invalidProducts"], json::array({"gold.999"}));
    EXPECT_EQ(run.wrapper->getProductDetails("gold.6")["price"], 6);
    EXPECT_TRUE(run.wrapper->getProductDetails("gold.999").is_null());
    EXPECT_TRUE(run.wrapper->isProductLoaded("gold.6"));
    EXPECT_TRUE(run.wrapper->canMakePurchases());

    // The store takes one listener per run.
    EXPECT_TRUE(run.wrapper->registered());
    // create still returns a wrapper when the store refuses a second listener; registered is how a
    // caller finds out.
    EXPECT_FALSE(IAPWrapper::create(run.store, folder.path(), kCacheFile, true, kKey)->registered());
}

// A store whose deliveries the test makes by hand, for states the stand-in never gives.
class HandStore final : public engine::IAPStore {
public:
    bool canMakePurchases() const override { return true; }
    // Keeps the listener so that the test can call it directly, then returns true through the
    // comma expression to report that it was taken.
    bool setTransactionListener(TransactionListener l) override { return listener = std::move(l), true; }
    void loadProducts(const std::vector<std::string>&, ProductsLoaded) override {}
    void cancelLoadProducts() override {}
    bool isProductLoaded(const std::string&) const override { return false; }
    void purchase(const std::string&, int) override {}
    // Records ids in call order, so the last entry is the transaction finished most recently.
    void finishTransaction(const std::string& id) override { finished.push_back(id); }
    void restoreTransactions() override {}

    TransactionListener listener;
    std::vector<std::string> finished;
};

TEST_F(IAPWrapperTest, EachSettledStateHasItsEventAndBrokenEventsAreDropped) {
    HandStore store;
    auto wrapper = IAPWrapper::create(store, folder.path(), kCacheFile, true, kKey);
    std::string console;
    engine::log::setCapture(&console);

    struct Case {
        json transaction;
        const char* event;  // nullptr: nothing is dispatched, cached or finished
    };
    // An unknown state (t4) and a missing one (t5) are still settled: they are cached, finished
    // and reported as an unknown error. Purchasing and deferred are unsettled, and the last three
    // have no usable string id, so those five leave no trace.
    const std::vector<Case> cases = {
        {{{"transactionIdentifier", "t1"}, {"state", "purchased"}}, IAPWrapper::TRANSACTION_PURCHASED},
        {{{"transactionIdentifier", "t2"}, {"state", "restored"}}, IAPWrapper::TRANSACTION_RESTORED},
        {{{"transactionIdentifier", "t3"}, {"state", "failed"}, {"errorCode", 2}}, IAPWrapper::TRANSACTION_FAILED},
        {{{"transactionIdentifier", "t4"}, {"state", "refunded"}}, IAPWrapper::TRANSACTION_UNKNOWN_ERROR},
        {{{"transactionIdentifier", "t5"}}, IAPWrapper::TRANSACTION_UNKNOWN_ERROR},
        {{{"transactionIdentifier", "t6"}, {"state", "purchasing"}}, nullptr},
        {{{"transactionIdentifier", "t7"}, {"state", "deferred"}}, nullptr},
        {json(), nullptr},
        {{{"state", "purchased"}}, nullptr},
        {{{"transactionIdentifier", 8}, {"state", "purchased"}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transaction.dump());
        std::string seen;
        // The listeners refer to seen, which lives for one round only, so they are removed at the
        // end of the round. Left in place, they would write into a destroyed string.
        for (const char* name : {IAPWrapper::TRANSACTION_PURCHASED, IAPWrapper::TRANSACTION_RESTORED,
                                 IAPWrapper::TRANSACTION_FAILED, IAPWrapper::TRANSACTION_UNKNOWN_ERROR})
            wrapper->events().addListener(name, [&seen, name](const json& e) { seen += name + e.dump(); });
        const std::size_t finishedBefore = store.finished.size();
        // Called directly, so the result is there on return and no frame is needed.
        store.listener(c.transaction);
        if (c.event) {
            // The whole collected text is compared, so a second event or one under another name
            // would fail too. For t5 it is the event name followed by
            // {"transaction":{"transactionIdentifier":"t5"}}.
            EXPECT_EQ(seen, c.event + json({{"transaction", c.transaction}}).dump());
            EXPECT_EQ(store.finished.back(), c.transaction["transactionIdentifier"]);
            EXPECT_EQ(cacheOnDisk(cacheFile())["TRANSTION_KEY"][c.transaction["transactionIdentifier"].get<std::string>()],
                      c.transaction);
        } else {
            EXPECT_EQ(seen, "");
            EXPECT_EQ(store.finished.size(), finishedBefore);
        }
        wrapper->events().removeAllListeners();
    }
    // The records t1 to t5 add up over the rounds because nothing removes them; the other five
    // rows added none.
    EXPECT_EQ(wrapper->getAllTransactions().size(), 5u);
    EXPECT_NE(console.find("transactionCallback with broken event"), std::string::npos);
}

}  // namespace
