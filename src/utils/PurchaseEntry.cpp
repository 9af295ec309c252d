/*
 * Forwards purchase calls to a shared set of replaceable steps and builds order records from
 * goods. pay, pay2 and showPayPrompt fetch the set on each call, so a step replaced through
 * purchaseEntrySteps() is used from the next call on. payOrder only assembles a record from the
 * goods and the state in `game`; placing it is left to the caller.
 */
#include "utils/PurchaseEntry.h"

#include <engine/Json.h>
#include <engine/Log.h>

#include "config.h"
#include "const.h"
#include "game.h"

namespace utils {
namespace {

PurchaseEntrySteps defaultSteps() {
    PurchaseEntrySteps steps;
    steps.pay = [](const PayRequest& request) {
        ENGINE_LOG(Warn) << "purchase entry is not available (pay, source " << request.source << ")";
    };
    steps.pay2 = [](const PayRequest& request) {
        ENGINE_LOG(Warn) << "purchase entry is not available (pay2, source " << request.source << ")";
    };
    // This default needs `order` to be an object, as payOrder returns, because nlohmann's value()
    // throws on other kinds.
    steps.showPayPrompt = [](engine::NodePtr, nlohmann::json order, bool, std::optional<int>, std::function<void()>) {
        ENGINE_LOG(Warn) << "payment prompt is not available (goods " << order.value("goodsId", nlohmann::json()) << ")";
    };
    return steps;
}

PurchaseEntrySteps& stepsStore() {
    static PurchaseEntrySteps steps = defaultSteps();
    return steps;
}

}  // namespace

void pay(const PayRequest& request) { purchaseEntrySteps().pay(request); }

void pay2(const PayRequest& request) { purchaseEntrySteps().pay2(request); }

void showPayPrompt(engine::NodePtr target, nlohmann::json order, bool direct, std::optional<int> level,
                   std::function<void()> failStep) {
    purchaseEntrySteps().showPayPrompt(std::move(target), std::move(order), direct, level, std::move(failStep));
}

PurchaseEntrySteps& purchaseEntrySteps() { return stepsStore(); }

void resetPurchaseEntrySteps() { stepsStore() = defaultSteps(); }

bool payWindowsOffered() { return VERSION_HOST >= VERSION_PAY_HOST && game.PayThird == "f"; }

nlohmann::json payOrder(const nlohmann::json& goods, std::string_view source) {
    // The fallback applies when the key is absent or `goods` is not an object. A key that is
    // present with null keeps its null, even where the fallback is an empty text.
    auto field = [&goods](const char* name, nlohmann::json fallback) {
        return goods.is_object() ? goods.value(name, fallback) : fallback;
    };
    // nlohmann makes an object here because each entry is a pair starting with a text; one entry
    // of another shape would turn the whole result into a list. The uid comes from the login, then
    // from the player record, and is 0 when neither has one.
    return {
        {"gameId", GAME_ID},
        {"goodsId", field("goodsId", nullptr)},
        {"price", field("price", nullptr)},
        {"uid", game.uid ? nlohmann::json(*game.uid)
                         : nlohmann::json(engine::wholeField(game.player, "uid").value_or(0))},
        {"channel", GAME_CHANNEL_ID},
        {"userData", ""},
        {"tradeName", field("goodsName2", "")},
        {"remarkDesc", field("remarkDesc", "")},
        {"remark", field("remark", "")},
        {"desc", field("describe", "")},
        {"source", std::string(source)},
    };
}

}  // namespace utils
