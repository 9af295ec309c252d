/*
 * Builds the world the pay tests run in: local HTTP servers that play the operator, a desktop
 * store for in-app purchases, a recording native host and the scene layers for tips, toasts and
 * alerts. The constructor points the client's global addresses and game state at these, and the
 * destructor undoes it. Purchases pass from the store through the wrapper to the operator, whose
 * results deliver hands to the game server. That traffic advances while pump or pumpFor runs, so
 * tests act first and then pump.
 */
#include "pay/PayFixture.h"

#include <gtest/gtest.h>

#include "Http_url_config.h"
#include "config.h"
#include "const.h"
#include "engine/Device.h"
#include "engine/Director.h"
#include "game.h"
#include "pay/BasePayment.h"
#include "pay/IOSPayment.h"
#include "pay/PayAlert.h"
#include "support/NetPump.h"
#include "support/SceneQuery.h"
#include "tq_framework/IAPWrapper.h"
#include "tq_framework/net/HTTP.h"
#include "utils/Pay.h"

using nlohmann::json;

namespace paytest {

// A row in the short-key form of the operator's config. The id fills both "a" and "h", and the
// product id in "i" links the row to a store purchase.
json goodsRow(const std::string& id, int price, const std::string& product, long long gold, int diamonds, int value) {
    return {{"a", id}, {"l", price}, {"d", gold}, {"e", 0}, {"h", id}, {"h2", "商品" + id}, {"i", product},
            {"j", 1},  {"v", 0},     {"k", 1},    {"p", 0}, {"t", 1},  {"r", ""},          {"s", ""},
            {"f", diamonds}, {"g", 0}, {"m", value}};
}

// The same kind of goods in the long-key form that the pay window takes, with "describe" carrying
// the product id.
json goodsRecord(const std::string& id, int price, const std::string& product, const std::string& name) {
    return {{"goodsId", id}, {"price", price}, {"goodsName", name}, {"goodsName2", name},
            {"remarkDesc", ""}, {"remark", ""}, {"describe", product}, {"isfirstpay", 0}};
}

PayFixture::PayFixture() : host(director.scheduler(), engine::Device::shared()) {
    config = {{"iosgoods", json::array({goodsRow("2001", 600, "gold6", 60000), goodsRow("2002", 3000, "gold30", 330000)})},
              {"iostgoods", json::array({goodsRow("5001", 600, "diamond6", 0, 60, 6)})},
              {"iosqgoods", json::array({goodsRow("7001", 600, "", 60000, 0, 60)})},
              {"vip", json::array({{{"v", 0}, {"p", 0}}, {{"v", 1}, {"p", 1000}}})}};
    // The site comes first because the operator script is installed on top of it. The script also
    // takes the config, whose rows decide what a product credits.
    site = test_support::operator_http::install({pictures, services, content}, ledger);
    op = test_support::operator_script::install(*site, {pictures, services, content}, config);

    HTTP_URL_CONFIG["PAYMENT_URL"] = services.url("/index.php?m=Pay&a=payment_api");
    HTTP_URL_CONFIG["IOS_PAYMENT_URL"] = services.url("/index.php?m=Ios&a=pay");
    HTTP_URL_CONFIG["DIAMONDBUY_URL"] = content.url("/index.php?m=Diamondbuy&a=buy");
    HTTP_URL_CONFIG["ERROR_URL"] = pictures.url("/Logs/geterrlog.php");
    HTTP_URL_CONFIG["LOG_URL"] = services.url("/index.php?m=Gamelog&a=record");

    // iOS is the default for the tests; those for Android or the desktop set the platform again
    // before they open a window.
    engine::Device::shared().setPlatform("ios");
    game.nativeHost = &host;
    game.uid = kUid;
    game.player = {{"uid", kUid}, {"nickname", "小明"}, {"vipType", 0}, {"vm", 1000}, {"rm", 0}};
    // The order counts: goods without a product id of their own buy the first entry, gold6.
    IOS_IAP_PRODUCTS = {"gold6", "gold30", "diamond6"};
    utils::resetPay();
    utils::installPurchaseEntry();
    IOSPayment::reset();
    scene = director.runningScene();
    game.alertLayer = engine::Layer::create();
    game.tipLayer = engine::Layer::create();
    game.toastLayer = engine::Layer::create();
    // Alerts lie above toasts, and toasts above the pay windows on the tip layer.
    scene->addChild(game.tipLayer, 3);
    scene->addChild(game.toastLayer, 4);
    scene->addChild(game.alertLayer, 5);
    store = std::make_unique<engine::DesktopIAPStore>(director.scheduler());
    store->setCatalogue(json::array({{{"productIdentifier", "gold6"}}, {{"productIdentifier", "gold30"}},
                                     {{"productIdentifier", "diamond6"}}}));
    makeWrapper();
}

// Listener and wrapper go before the members they work with. The native host is a member too, so
// the global pointer to it is cleared here and does not outlive it.
PayFixture::~PayFixture() {
    IOSPayment::reset();
    game.IAPPayment.reset();
    utils::resetPay();
    utils::resetPurchaseEntrySteps();
    resetConst();
    tq::HTTP::reset();
    pictures.release();
    services.release();
    content.release();
    game.nativeHost = nullptr;
    engine::Device::shared().reset();
}

// Also serves as a client restart within a test. The old listener and wrapper are dropped before
// the store they were built on is replaced, and the cache keeps its folder and name, so the new
// wrapper opens the same file.
void PayFixture::makeWrapper() {
    IOSPayment::reset();
    game.IAPPayment.reset();
    // A restart brings a new store connection too: the stand-in takes one listener per run.
    store = std::make_unique<engine::DesktopIAPStore>(director.scheduler());
    store->setCatalogue(json::array({{{"productIdentifier", "gold6"}}, {{"productIdentifier", "gold30"}},
                                     {{"productIdentifier", "diamond6"}}}));
    game.IAPPayment = tq::IAPWrapper::create(*store, folder.path(), "iap_cache.log", true, IAP_FILE_KEY());
    IOSPayment::startListening();
    IOSPayment::loadProducts();
    // Lets the scheduler run, so that the product request has been handled before a test starts to
    // buy.
    clock.advance(0.1);
}

// Runs until done holds and returns false if it never does, so callers should assert the result.
bool PayFixture::pump(const std::function<bool()>& done) {
    return test_support::pumpUntil(clock, done, [this] {
        server.poll();
        op->deliver(server);
    });
}

void PayFixture::pumpFor(double fakeSeconds) {
    test_support::pumpFor(clock, fakeSeconds, [this] {
        server.poll();
        op->deliver(server);
    });
}

// Buys and completes one purchase and returns its transaction id. The receipt is not pumped here;
// the caller does that.
std::string PayFixture::buyOnStore(const std::string& product) {
    // Purchases may already be pending, even of the same product, so the new one is recognised as
    // the id missing from this snapshot.
    const auto before = store->pendingPurchases();
    game.IAPPayment->purchaseProduct(product);
    std::string id;
    pump([&] {
        for (const auto& p : store->pendingPurchases())
            if (std::find(before.begin(), before.end(), p) == before.end()) id = p;
        return !id.empty();
    });
    store->completePurchase(id);
    return id;
}

// A closed alert can still be attached to the layer, so those are left out. Each entry reads
// "title / text".
std::vector<std::string> PayFixture::alertTexts() const {
    std::vector<std::string> out;
    for (const auto& alert : testsupport::findAll<PayAlert>(*game.alertLayer))
        if (!alert->isClosed()) out.push_back(alert->title() + " / " + alert->text());
    return out;
}

void PayFixture::closeAlerts() {
    for (const auto& alert : testsupport::findAll<PayAlert>(*game.alertLayer)) alert->close();
    frame();
}

// Counts the transactions the wrapper still keeps; 0 means that each has been dealt with.
std::size_t PayFixture::held() const { return game.IAPPayment->getAllTransactions().size(); }

}  // namespace paytest
