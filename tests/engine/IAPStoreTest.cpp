/*
 * Plays both the shop and the player against a DesktopIAPStore: a test loads products, starts a
 * purchase, settles the pending transaction itself and then steps the scheduler by a frame so that
 * the answers arrive. Transactions reported to the listener pile up in one list, whose states are
 * compared with what the store counts as pending, unfinished and finished. A product has to be
 * loaded before it can be bought, and a settled transaction stays unfinished until
 * finishTransaction is called for it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/IAPStore.h"
#include "engine/Scheduler.h"

using engine::DesktopIAPStore;
using nlohmann::json;

namespace {

class IAPStoreTest : public ::testing::Test {
protected:
    IAPStoreTest() {
        store.setCatalogue(json::array({
            {{"productIdentifier", "gold.6"}, {"localizedTitle", "60000 gold"}, {"price", 6}},
            {{"productIdentifier", "gold.30"}, {"localizedTitle", "300000 gold"}, {"price", 30}},
        }));
        // This takes the store's one listener place, so a test that sets another is refused.
        EXPECT_TRUE(store.setTransactionListener([this](const json& t) { seen.push_back(t); }));
    }

    void frame() { scheduler.update(1.0 / 30.0); }

    std::vector<std::string> states() const {
        std::vector<std::string> out;
        for (const auto& t : seen) out.push_back(t["state"]);
        return out;
    }

    // The store is built from the scheduler, so the scheduler has to be declared first.
    engine::Scheduler scheduler;
    DesktopIAPStore store{scheduler};
    std::vector<json> seen;
};

TEST_F(IAPStoreTest, PurchaseGoesFromLoadingProductsThroughPurchasedToFinished) {
    json products, invalid;
    store.loadProducts({"gold.30", "gold.999"}, [&](const json& p, const json& i) {
        products = p;
        invalid = i;
    });
    EXPECT_TRUE(products.is_null()) << "answers come on a later frame";
    frame();
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0]["productIdentifier"], "gold.30");
    EXPECT_EQ(invalid, json::array({"gold.999"}));
    EXPECT_TRUE(store.isProductLoaded("gold.30"));
    EXPECT_FALSE(store.isProductLoaded("gold.6"));

    store.purchase("gold.30");
    ASSERT_EQ(store.pendingPurchases().size(), 1u);
    const std::string id = store.pendingPurchases()[0];
    // Settling before the first frame must not swallow a state: the listener still gets
    // "purchasing" and then "purchased", in that order.
    EXPECT_TRUE(store.completePurchase(id));  // in the same frame as the purchase
    frame();
    EXPECT_EQ(states(), (std::vector<std::string>{"purchasing", "purchased"}));
    EXPECT_EQ(seen[1]["transactionIdentifier"], id);
    EXPECT_EQ(seen[1]["productIdentifier"], "gold.30");
    EXPECT_FALSE(seen[1].value("receipt", "").empty());
    EXPECT_EQ(store.unfinishedTransactions(), std::vector<std::string>{id});

    EXPECT_FALSE(store.completePurchase(id)) << "a settled purchase cannot complete twice";
    store.finishTransaction(id);
    EXPECT_EQ(store.finishedTransactions(), std::vector<std::string>{id});
    EXPECT_TRUE(store.unfinishedTransactions().empty());

    // Restoring re-delivers the purchase as a new, restored transaction.
    seen.clear();
    // With the list cleared, index 0 below is the restored transaction, which carries a new
    // identifier and points back to the old one.
    store.restoreTransactions();
    frame();
    ASSERT_EQ(states(), std::vector<std::string>{"restored"});
    EXPECT_EQ(seen[0]["originalTransactionIdentifier"], id);
    EXPECT_NE(seen[0]["transactionIdentifier"], id);
}

TEST_F(IAPStoreTest, FailedAndRefusedPurchasesAreDeliveredAsFailures) {
    store.loadProducts({"gold.6"}, {});
    frame();
    store.purchase("gold.6");
    const std::string id = store.pendingPurchases().at(0);
    store.finishTransaction(id);  // too early: a purchase in progress cannot be finished
    EXPECT_TRUE(store.finishedTransactions().empty());
    EXPECT_TRUE(store.failPurchase(id, 2, "cancelled by the player"));
    // The catalogue has gold.30, but without a load the purchase goes straight to "failed", with
    // no "purchasing" before it.
    store.purchase("gold.30");  // never loaded
    frame();
    ASSERT_EQ(states(), (std::vector<std::string>{"purchasing", "failed", "failed"}));
    EXPECT_EQ(seen[1]["errorCode"], 2);
    EXPECT_EQ(seen[1]["errorString"], "cancelled by the player");
    EXPECT_EQ(seen[2]["productIdentifier"], "gold.30");
    // Failures need finishing too: the cancelled purchase and the refused one both wait here.
    EXPECT_EQ(store.unfinishedTransactions().size(), 2u);
    EXPECT_TRUE(store.pendingPurchases().empty());
}

TEST_F(IAPStoreTest, OneListenerPerRunAndCancelledLoadsNeverAnswer) {
    EXPECT_FALSE(store.setTransactionListener([](const json&) { FAIL() << "second listener called"; }));
    bool answered = false;
    store.loadProducts({"gold.6"}, [&](const json&, const json&) { answered = true; });
    store.cancelLoadProducts();
    frame();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(store.isProductLoaded("gold.6"));

    // The cancelled load leaves nothing behind that blocks a new one, and the load works without a
    // callback.
    store.loadProducts({"gold.6"}, {});
    frame();
    store.purchase("gold.6");
    frame();
    // Frames alone do not settle a purchase; it stays at "purchasing" until a test completes or
    // fails it.
    EXPECT_EQ(states(), std::vector<std::string>{"purchasing"});
}

}  // namespace
