/*
 * Plays the operator's ticket-mall history, ticket exchange and VIP card sale against the shared
 * ledger. Requests are recorded first; for history and exchange a queued scripted reply then
 * replaces the whole computation, while for cards it replaces the answer alone. An exchange adds
 * to the list that the history endpoint returns. A card sale queues a notice that waits until
 * deliver() finds a connected client or dropNotices() clears it. One mutex covers these lists and
 * queues, while balances live in the ledger.
 */
#include "sim/operator/MallScript.h"

#include <algorithm>
#include <utility>

#include "net/NET_CONFIG.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/NoticeScript.h"

namespace test_support::mall_script {

using nlohmann::json;

namespace {

TestHttpReply answer(const json& value) {
    TestHttpReply reply;
    reply.contentType = "application/json";
    reply.body = value.dump(-1, ' ', false, json::error_handler_t::replace);
    return reply;
}

// Lets ids compare across types: the number 7 and the text "7" both read as 7.
std::string text(const json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// A whole number of a field given as a number or as a text of digits; 0 otherwise.
std::int64_t whole(const json& record, const char* field) {
    if (!record.is_object()) return 0;
    const json& v = record.value(field, json(0));
    if (v.is_number_integer()) return v.get<std::int64_t>();
    const std::string t = text(v);
    // Fewer than 18 digits fit the 64-bit result, so stoll cannot overflow. A sign or a decimal
    // point makes the text count as 0.
    const bool digits = !t.empty() && t.size() < 18 && t.find_first_not_of("0123456789") == std::string::npos;
    return digits ? std::stoll(t) : 0;
}

// The goods of the list whose "id" reads as that text; null when none.
const json* byId(const json& list, const std::string& id) {
    // The result points into the list, so it holds only while the caller keeps the lock and leaves
    // the list unchanged.
    if (!list.is_array()) return nullptr;
    for (const json& g : list)
        if (g.is_object() && text(g.value("id", json())) == id) return &g;
    return nullptr;
}

// The "params" record of a signed post; null when there is none.
json paramsOf(const RecordedRequest& r) {
    // Broken JSON comes back as a discarded value, so callers must test is_object() before reading
    // fields.
    for (const auto& [name, value] : r.formFields())
        if (name == "params") return json::parse(value, nullptr, false);
    return nullptr;
}

}  // namespace

void State::addRecord(std::int32_t uid, const std::string& addtime, const std::string& meno) {
    std::lock_guard lock(mutex_);
    json& list = records_[uid];
    if (!list.is_array()) list = json::array();
    list.push_back({{"addtime", addtime}, {"meno", meno}});
}

void State::scriptRecordReply(TestHttpReply reply) {
    std::lock_guard lock(mutex_);
    recordReplies_.push_back(std::move(reply));
}

std::vector<RecordedRequest> State::recordRequests() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

TestHttpReply State::onRecords(const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    seen_.push_back(r);
    if (!recordReplies_.empty()) {
        TestHttpReply reply = std::move(recordReplies_.front());
        recordReplies_.pop_front();
        return reply;
    }
    // -1 stands for a missing or malformed user_id. Fewer than ten digits are accepted, so the
    // value fits 32 bits; the last usable one wins.
    std::int32_t uid = -1;
    for (const auto& [name, value] : r.query)
        if (name == "user_id" && !value.empty() && value.size() < 10 &&
            value.find_first_not_of("0123456789") == std::string::npos)
            uid = static_cast<std::int32_t>(std::stol(value));
    const auto it = records_.find(uid);
    TestHttpReply reply;
    reply.contentType = "application/json";
    reply.body = it == records_.end() || it->second.empty()
                     ? "-1"
                     : it->second.dump(-1, ' ', false, json::error_handler_t::replace);
    return reply;
}

void State::scriptExchangeReply(TestHttpReply reply) {
    std::lock_guard lock(mutex_);
    exchangeReplies_.push_back(std::move(reply));
}

std::vector<RecordedRequest> State::exchangeRequests() const {
    std::lock_guard lock(mutex_);
    return exchanges_;
}

TestHttpReply State::onExchange(const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    exchanges_.push_back(r);
    // Unlike in a card sale, a scripted reply ends the request here: no tickets are taken and
    // nothing is added to the history.
    if (!exchangeReplies_.empty()) {
        TestHttpReply reply = std::move(exchangeReplies_.front());
        exchangeReplies_.pop_front();
        return reply;
    }
    const json params = paramsOf(r);
    if (!params.is_object()) return answer({{"status", -1}, {"desc", "参数错误"}});
    const json* goods = byId(goods_, text(params.value("id", json(""))));
    if (!goods) return answer({{"status", -1}, {"desc", "没有这个商品"}});
    const std::int64_t price = whole(*goods, "nums");
    const auto uid = static_cast<std::int32_t>(whole(params, "user_id"));
    bool enough = false;
    // The test and the deduction share one ledger call, and the returned copy supplies the
    // balances for the answer. With 80 tickets and a price of 50, after.tickets is 30; with 40
    // tickets nothing changes.
    const Account after = ledger->with(uid, [&](Account& a) {
        enough = a.tickets >= price;
        if (enough) a.tickets -= price;
        return a;
    });
    if (!enough) return answer({{"status", -1}, {"desc", "奖券不足"}});
    json& list = records_[uid];
    if (!list.is_array()) list = json::array();
    const std::string name = text(goods->value("names", json("")));
    list.push_back({{"addtime", "2026-12-28 12:00"}, {"meno", name}});
    return answer({{"status", 1}, {"desc", "兑换成功：" + name}, {"gold_after", after.gold}, {"ticket_after", after.tickets}});
}

void State::sellCards(json cards, json vipRows) {
    std::lock_guard lock(mutex_);
    // A value that is not an array becomes an empty list: without cards each purchase is refused,
    // and without VIP rows no level is raised.
    cards_ = cards.is_array() ? std::move(cards) : json::array();
    vipRows_ = vipRows.is_array() ? std::move(vipRows) : json::array();
}

void State::scriptCardReply(TestHttpReply reply) {
    std::lock_guard lock(mutex_);
    cardReplies_.push_back(std::move(reply));
}

std::vector<RecordedRequest> State::cardRequests() const {
    std::lock_guard lock(mutex_);
    return cardPurchases_;
}

std::size_t State::pendingNotices() const {
    std::lock_guard lock(mutex_);
    return notices_.size();
}

void State::dropNotices() {
    std::lock_guard lock(mutex_);
    notices_.clear();
}

void State::deliver(TestGameServer& server) {
    std::deque<Bytes> notices;
    {
        // The lock covers only the swap, so sending does not hold up the endpoints. Without a
        // client the queue is kept for a later call; after the swap the notices are out of the
        // queue whatever becomes of the send.
        std::lock_guard lock(mutex_);
        if (notices_.empty() || !server.hasClient()) return;
        notices.swap(notices_);
    }
    for (const Bytes& body : notices) server.send(NET_CONFIG::MSG_NOTIFY_UPDATE_VIP, body);
}

TestHttpReply State::onCardPurchase(const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    cardPurchases_.push_back(r);
    const json params = paramsOf(r);
    // A scripted reply stands for what the operator answered after doing the purchase, so the
    // ledger and the notice still follow the real request (a lost reply keeps the purchase).
    std::optional<TestHttpReply> scripted;
    if (!cardReplies_.empty()) {
        scripted = std::move(cardReplies_.front());
        cardReplies_.pop_front();
    }
    // A scripted reply wins over refusals as well, so the answer a client sees need not match what
    // the ledger did.
    const auto reply = [&](const json& value) { return scripted ? *scripted : answer(value); };
    if (!params.is_object()) return reply({{"status", -1}, {"desc", "参数错误"}});
    const json* card = byId(cards_, text(params.value("id", json(""))));
    if (!card) return reply({{"status", -1}, {"desc", "没有这张卡"}});
    const std::int64_t price = whole(*card, "nums");
    // A card with "gold" 30 adds 3000 points.
    const std::int64_t points = whole(*card, "gold") * 100;
    const auto uid = static_cast<std::int32_t>(whole(params, "user_id"));
    bool enough = false;
    const Account after = ledger->with(uid, [&](Account& a) {
        enough = a.diamonds >= price;
        if (!enough) return a;
        a.diamonds -= price;
        a.totalPaid += static_cast<std::uint64_t>(std::max<std::int64_t>(points, 0));
        // The clamp starts at the current level, so a level never falls here and the row order
        // does not matter: with p 1000 for v 1 and p 3000 for v 2, a total of 3000 lifts level 0
        // to 2. The upper bound keeps the value within its single byte.
        for (const json& row : vipRows_)
            if (whole(row, "p") <= static_cast<std::int64_t>(a.totalPaid))
                a.vipLevel = static_cast<std::uint8_t>(std::clamp<std::int64_t>(whole(row, "v"), a.vipLevel, 255));
        return a;
    });
    if (!enough) return reply({{"status", -1}, {"desc", "钻石不足"}});
    // Queued even when the reply is scripted, since the purchase was made; refusals return before
    // this point.
    notices_.push_back(notice_script::vipChangeBody(after.vipLevel, static_cast<std::uint8_t>(whole(*card, "id")), 1, 0));
    return reply({{"status", 1},
                  {"desc", "购买成功：" + text(card->value("names", json("")))},
                  {"diamond_after", after.diamonds},
                  {"vip", std::to_string(after.vipLevel)},
                  {"vippoint", points}});
}

std::shared_ptr<State> install(operator_http::State& site, TestHttpServer& content, json ticketGoods) {
    // The state takes the ledger pointer once, so site.ledger must be set before install is
    // called.
    auto state = std::make_shared<State>(site.ledger, std::move(ticketGoods));
    std::weak_ptr<State> weak = state;
    site.addIndexService(content, "GET", "Show", "jiangquan_record", [weak](const RecordedRequest& r) {
        auto st = weak.lock();
        if (!st) return TestHttpReply{503, {}, "text/plain", "gone"};
        return st->onRecords(r);
    });
    site.addIndexService(content, "POST", "Duihuan", "dh", [weak](const RecordedRequest& r) {
        auto st = weak.lock();
        if (!st) return TestHttpReply{503, {}, "text/plain", "gone"};
        return st->onExchange(r);
    });
    site.addIndexService(content, "POST", "Duihuan", "svip", [weak](const RecordedRequest& r) {
        auto st = weak.lock();
        if (!st) return TestHttpReply{503, {}, "text/plain", "gone"};
        return st->onCardPurchase(r);
    });
    return state;
}

}  // namespace test_support::mall_script
