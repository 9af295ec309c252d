/*
 * Plays the operator's payment side: orders, store receipts and the exchange of diamonds for gold.
 * A request is recorded first, then answered by a scripted reply if one is queued, otherwise
 * checked for its signature and computed from the configuration's goods lists. An order is
 * credited later by completeOrder, a receipt at once, and both go through creditLocked, which
 * changes the ledger and queues pushes. The pushes wait in the State until deliver sends them to a
 * connected game client. One mutex guards the State's orders, queues and records, as handlers run
 * on HTTP server threads.
 */
#include "sim/operator/OperatorScript.h"

#include <algorithm>
#include <utility>

#include "const.h"
#include "engine/Base64.h"
#include "engine/Md5.h"
#include "engine/UrlEncode.h"
#include "net/NET_CONFIG.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/MailScript.h"
#include "sim/scripts/NoticeScript.h"

namespace test_support::operator_script {
namespace {

using nlohmann::json;

constexpr std::uint16_t kPayFinish = 24721;
constexpr std::uint16_t kNewMail = 818;
constexpr std::uint16_t kVipNotice = 615;
constexpr std::uint8_t kPayMail = 2;

// The lists are searched in this order and the first matching row wins, so an id found in two
// lists resolves to the earlier one.
const char* const kMoneyLists[] = {"goods", "iosgoods", "tgoods", "iostgoods"};
const char* const kExchangeLists[] = {"quicknew", "iosqgoods"};

TestHttpReply jsonReply(const json& value) {
    TestHttpReply reply;
    reply.contentType = "application/json";
    reply.body = value.dump(-1, ' ', false, json::error_handler_t::replace);
    return reply;
}

// Text as it enters signatures and id comparisons: strings lose their quotes, so 7 and "7" give
// the same text, while other kinds keep their JSON form, such as true or 1.5.
std::string valueText(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
    if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Reads a field that may be a number or numeric text: 30 and "30" both give 30. A missing field,
// another kind of value or unreadable text counts as 0.
std::int64_t number(const json& row, const char* field) {
    if (!row.is_object()) return 0;
    auto it = row.find(field);
    if (it == row.end()) return 0;
    if (it->is_number()) return it->get<std::int64_t>();
    if (it->is_string()) {
        // stoll throws on text without a leading number and on values out of range.
        try {
            return std::stoll(it->get<std::string>());
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

// The JSON object of the form field "params"; null when there is none.
json paramsOf(const RecordedRequest& r) {
    // The first "params" field decides. If it does not hold an object the result is null, which
    // signedWith refuses.
    for (const auto& [name, value] : r.formFields())
        if (name == "params") {
            json parsed = json::parse(value, nullptr, false);
            return parsed.is_object() ? parsed : json();
        }
    return nullptr;
}

std::string formField(const RecordedRequest& r, const std::string& field) {
    for (const auto& [name, value] : r.formFields())
        if (name == field) return value;
    return {};
}

bool signedWith(const json& params, const std::string& key, std::string (*sign)(const json&, const std::string&)) {
    if (!params.is_object() || !params.contains("sign") || !params["sign"].is_string()) return false;
    // The signature does not cover itself, so "sign" is taken out of a copy before the rest is
    // signed again.
    json unsignedParams = params;
    unsignedParams.erase("sign");
    return params["sign"].get<std::string>() == sign(unsignedParams, key);
}

std::int32_t uidOf(const json& params, const char* field) {
    return static_cast<std::int32_t>(number(params, field));
}

}  // namespace

// Values are URL-encoded, names are not, and the key goes last: {"b": 2, "a": "x y"} is hashed as
// a=…&b=2&key=… with the value of a encoded.
std::string paySign(const json& params, const std::string& key) {
    std::string text;
    for (const auto& [name, value] : params.items()) {  // an object's names are kept sorted
        if (!text.empty()) text += '&';
        text += name + "=" + engine::urlFormEncode(valueText(value));
    }
    return engine::md5Hex(text + "&key=" + key);
}

// Unlike paySign, values stay unencoded and whole "name=value" entries are sorted. That can change
// the order: "a1=…" comes before "a=…" because '1' sorts below '=', whereas sorting by name puts a
// first.
std::string apiSign(const json& params, const std::string& key) {
    std::vector<std::string> entries;
    for (const auto& [name, value] : params.items()) entries.push_back(name + "=" + valueText(value));
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const std::string& entry : entries) text += (text.empty() ? "" : "&") + entry;
    return engine::md5Hex(text + "&key=" + key);
}

State::State(std::shared_ptr<Ledger> ledgerIn, json config) : ledger(std::move(ledgerIn)), config_(std::move(config)) {}

// Ids are compared as text, so a row may hold its "a" as a number or a string. Null means that no
// list has the id.
json State::goodsById(const std::string& id) const {
    for (const char* list : kMoneyLists) {
        const json rows = config_.value(list, json::array());
        for (const json& row : rows)
            if (row.is_object() && valueText(row.value("a", json(""))) == id) return row;
    }
    return nullptr;
}

// "i" has to be a JSON string equal to the product id. An empty product id never matches, so rows
// without "i" are not picked by accident.
json State::goodsByProduct(const std::string& productId) const {
    for (const char* list : kMoneyLists) {
        const json rows = config_.value(list, json::array());
        for (const json& row : rows)
            if (row.is_object() && !productId.empty() && row.value("i", json("")) == productId) return row;
    }
    return nullptr;
}

// The caller must hold mutex_, since pushes_ and seen_ are changed here. Without a goods row it
// returns false and leaves the account and the queues untouched.
bool State::creditLocked(std::int32_t uid, const json& goods) {
    if (!goods.is_object()) return false;
    const std::int64_t goldAdded = number(goods, "d") + number(goods, "e");
    const std::int64_t diamondsAdded = number(goods, "f") + number(goods, "g");
    const std::int64_t ticketsAdded = number(goods, "v");
    const std::int64_t price = number(goods, "l");
    const json vipRows = config_.value("vip", json::array());
    std::uint8_t vipBefore = 0;
    // The returned copy and vipBefore come from the same ledger call, so the pushes below describe
    // exactly this credit.
    const Account after = ledger->with(uid, [&](Account& a) {
        vipBefore = a.vipLevel;
        // Negative amounts count as 0, because the cast to unsigned would turn them into huge
        // ones.
        a.gold += static_cast<std::uint64_t>(std::max<std::int64_t>(goldAdded, 0));
        a.diamonds += diamondsAdded;
        a.tickets += ticketsAdded;
        a.totalPaid += static_cast<std::uint64_t>(std::max<std::int64_t>(price, 0));
        // totalPaid already includes this price. With 90 paid before, a price of 20 and a row of p
        // 100 and v 2, the total of 110 reaches level 2. Taking the maximum makes the order of
        // rows irrelevant and never lowers a level.
        for (const json& row : vipRows)
            if (number(row, "p") <= static_cast<std::int64_t>(a.totalPaid))
                a.vipLevel = static_cast<std::uint8_t>(std::max<std::int64_t>(a.vipLevel, number(row, "v")));
        if (number(goods, "p") == 1) a.vipLevel = std::max<std::uint8_t>(a.vipLevel, 1);  // the first pack gives VIP1
        return a;
    });
    notice_script::PayFinish finish;
    finish.goodsId = static_cast<std::int32_t>(number(goods, "a"));
    finish.diamonds = static_cast<std::int32_t>(after.diamonds);
    finish.gold = after.gold;
    finish.vipLevel = after.vipLevel;
    finish.goldAdded = static_cast<std::int32_t>(goldAdded);
    finish.ticketsAdded = static_cast<std::int32_t>(ticketsAdded);
    // The queue keeps the order of these calls, so the client hears of the finished payment before
    // the level change and the mail.
    pushes_.push_back({kPayFinish, notice_script::payFinishBody(finish)});
    // A level reached by the payment is told as the game server tells it (with the points the
    // payment earned, in hundredths), so the VIP page follows.
    if (after.vipLevel != vipBefore)
        pushes_.push_back({NET_CONFIG::MSG_NOTIFY_UPDATE_VIP,
                           notice_script::vipChangeBody(after.vipLevel, 0, 0, static_cast<std::int32_t>(price))});
    const std::string name = valueText(goods.value("h2", json("")));
    pushes_.push_back({kNewMail, mail_script::newMailBody(kPayMail, "充值成功！您购买的" + name + "已到账，感谢您的支持。")});
    // The game server tells the player of the paid points and the level they reach.
    if (price > 0)
        pushes_.push_back({kVipNotice, notice_script::vipChangeBody(after.vipLevel, 0, 0, static_cast<std::int32_t>(price))});
    seen_.credited.push_back(valueText(goods.value("a", json(""))));
    return true;
}

// Credits without an order or receipt; nothing marks the goods as used, so each call pays out
// again.
bool State::credit(std::int32_t uid, const std::string& goodsId) {
    std::lock_guard lock(mutex_);
    return creditLocked(uid, goodsById(goodsId));
}

bool State::completeOrder(const std::string& orderId) {
    std::lock_guard lock(mutex_);
    auto it = orders_.find(orderId);
    if (it == orders_.end() || it->second.paid) return false;
    // Marked before crediting, so a second call for the same order returns false and pays nothing.
    it->second.paid = true;
    return creditLocked(it->second.uid, goodsById(it->second.goodsId));
}

void State::deliver(TestGameServer& server) {
    std::deque<Push> pushes;
    {
        std::lock_guard lock(mutex_);
        // Without a connected client the pushes stay queued for a later call.
        if (pushes_.empty() || !server.hasClient()) return;
        pushes.swap(pushes_);
    }
    // Sending happens after the lock is released, on the swapped-out queue, so HTTP handlers can
    // queue new pushes meanwhile.
    for (const Push& push : pushes) server.send(push.id, push.body);
}

void State::scriptPaymentReply(TestHttpReply reply) {
    std::lock_guard lock(mutex_);
    // Scripted replies are used up one per request, oldest first; the computed answers resume when
    // the queue is empty.
    paymentReplies_.push_back(std::move(reply));
}
void State::scriptReceiptReply(TestHttpReply reply) {
    std::lock_guard lock(mutex_);
    receiptReplies_.push_back(std::move(reply));
}
void State::scriptExchangeReply(TestHttpReply reply) {
    std::lock_guard lock(mutex_);
    exchangeReplies_.push_back(std::move(reply));
}

State::Seen State::seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

std::size_t State::pendingPushes() const {
    std::lock_guard lock(mutex_);
    return pushes_.size();
}

TestHttpReply State::onPaymentOrder(const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    seen_.orders.push_back(r);
    // A scripted reply ends the request before the signature check, so it creates no order and
    // counts no bad sign.
    if (!paymentReplies_.empty()) {
        TestHttpReply reply = std::move(paymentReplies_.front());
        paymentReplies_.pop_front();
        return reply;
    }
    const json params = paramsOf(r);
    // Passing this check also proves that params is an object, which the value() calls below need:
    // they throw on null.
    if (!signedWith(params, PAY_SIGN_KEY(), paySign)) {
        ++seen_.badSigns;
        return jsonReply({{"status", -2}, {"desc", "sign"}});
    }
    const std::string goodsId = valueText(params.value("goodsId", json("")));
    const json goods = goodsById(goodsId);
    if (goods.is_null()) return jsonReply({{"status", 3}, {"desc", "goods"}});
    const std::string orderId = "T" + std::to_string(nextOrder_++);
    // The order is stored unpaid and the account is not touched; crediting waits for completeOrder
    // with this id.
    orders_[orderId] = {uidOf(params, "uid"), goodsId, false};
    return jsonReply({{"status", 1},
                      {"data", {{"orderId", orderId}, {"goodsId", goodsId}, {"price", number(goods, "l")},
                                {"payment", params.value("payment", json())}}}});
}

void State::answerReceiptStatusAsText(bool asText) {
    std::lock_guard lock(mutex_);
    receiptStatusText_ = asText;
}

// Status 7 goes out as 7 or as "7", depending on receiptStatusText_. The caller holds mutex_.
TestHttpReply State::receiptReply(int status) const {
    return jsonReply({{"status", receiptStatusText_ ? json(std::to_string(status)) : json(status)}});
}

// Answers 0 when credited, -1 for a bad signature, 3 for a ticket that does not fit the request or
// an unknown product, and 7 for a transaction that is not purchased or was credited before.
TestHttpReply State::onReceipt(const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    seen_.receipts.push_back(r);
    if (!receiptReplies_.empty()) {
        TestHttpReply reply = std::move(receiptReplies_.front());
        receiptReplies_.pop_front();
        return reply;
    }
    const json params = paramsOf(r);
    if (!signedWith(params, PAY_SIGN_KEY(), paySign)) {
        ++seen_.badSigns;
        return receiptReply(-1);
    }
    // The ticket is a form field of its own, holding base64 of a JSON object. A failed decoding
    // leaves transaction null and ends in status 3 below.
    const std::optional<std::string> decoded = engine::base64Decode(formField(r, "ticket"));
    const json transaction = decoded ? json::parse(*decoded, nullptr, false) : json();
    const std::string id = valueText(params.value("transactionIdentifier", json("")));
    // The object test has to come first, as value() throws on other kinds. The identifier in the
    // ticket has to be a string; a number would not equal the text id.
    if (!transaction.is_object() || transaction.value("transactionIdentifier", json()) != id) return receiptReply(3);
    if (transaction.value("state", json()) != "purchased" || creditedTransactions_.count(id)) return receiptReply(7);
    const json goods = goodsByProduct(valueText(transaction.value("productIdentifier", json(""))));
    if (goods.is_null()) return receiptReply(3);
    // Remembered only after the product was found, so a receipt refused with 3 for an unknown
    // product can be sent again later.
    creditedTransactions_.insert(id);
    creditLocked(uidOf(params, "uid"), goods);
    return receiptReply(0);
}

TestHttpReply State::onExchange(const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    seen_.exchanges.push_back(r);
    if (!exchangeReplies_.empty()) {
        TestHttpReply reply = std::move(exchangeReplies_.front());
        exchangeReplies_.pop_front();
        return reply;
    }
    const json params = paramsOf(r);
    // This service signs with SIGN_KEY and apiSign, where orders and receipts use PAY_SIGN_KEY and
    // paySign.
    if (!signedWith(params, SIGN_KEY(), apiSign)) {
        ++seen_.badSigns;
        return jsonReply({{"status", -1}, {"desc", "签名错误"}});
    }
    const std::string goodsId = valueText(params.value("GoodsID", json("")));
    json goods;
    for (const char* list : kExchangeLists)
        for (const json& row : config_.value(list, json::array()))
            if (goods.is_null() && row.is_object() && valueText(row.value("a", json(""))) == goodsId) goods = row;
    if (goods.is_null()) return jsonReply({{"status", -1}, {"desc", "没有这个商品"}});
    const std::int64_t cost = number(goods, "m");
    const std::int64_t gold = number(goods, "d") + number(goods, "e");
    bool enough = false;
    // The balance is tested and charged within one ledger call. With 80 diamonds and a cost of 50,
    // 30 remain and the gold is added; with 40 nothing changes and the exchange is refused.
    const Account after = ledger->with(uidOf(params, "user_id"), [&](Account& a) {
        enough = a.diamonds >= cost;
        if (enough) {
            a.diamonds -= cost;
            a.gold += static_cast<std::uint64_t>(gold);
        }
        return a;
    });
    if (!enough) return jsonReply({{"status", -1}, {"desc", "钻石不足"}});
    // No push is queued for an exchange; the client gets its new balances from this reply.
    return jsonReply({{"status", 1},
                      {"diamondafter", after.diamonds},
                      {"goldafter", after.gold},
                      {"diamond", cost},
                      {"gold", gold}});
}

// The servers have to be the ones the site was installed on, since addIndexService ignores others.
// Sharing site.ledger makes payments show in the rank lists. The caller keeps the returned State
// alive.
std::shared_ptr<State> install(operator_http::State& site, operator_http::Servers servers, const json& config) {
    auto state = std::make_shared<State>(site.ledger, config);
    std::weak_ptr<State> weak = state;
    // Turns a State member into a handler that holds the State weakly and answers 503 once it is
    // gone.
    auto handler = [weak](TestHttpReply (State::*member)(const RecordedRequest&)) {
        return [weak, member](const RecordedRequest& r) {
            auto st = weak.lock();
            if (!st) return TestHttpReply{503, {}, "text/plain", "gone"};
            return ((*st).*member)(r);
        };
    };
    site.addIndexService(servers.services, "POST", "Pay", "payment_api", handler(&State::onPaymentOrder));
    site.addIndexService(servers.services, "POST", "Ios", "pay", handler(&State::onReceipt));
    site.addIndexService(servers.content, "POST", "Diamondbuy", "buy", handler(&State::onExchange));
    return state;
}

}  // namespace test_support::operator_script
