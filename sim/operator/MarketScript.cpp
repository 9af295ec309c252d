/*
 * Plays the operator's gold market, where gold is offered for diamonds. Selling takes the gold
 * plus tax from the seller and puts an open offer in the book; buying moves diamonds and gold
 * between the two accounts and marks the offer sold, and taking off returns the listed gold. The
 * handlers take the mutex, record the request and then let a queued scripted reply stand in for
 * the computed one, with a special case for purchases. Offers change status but stay in the book,
 * so a seller's own list still shows finished ones.
 */
#include "sim/operator/MarketScript.h"

#include <algorithm>
#include <utility>

#include "const.h"
#include "sim/operator/OperatorScript.h"

namespace test_support::market_script {
namespace {

using nlohmann::json;

TestHttpReply jsonReply(const json& value) {
    TestHttpReply reply;
    reply.contentType = "application/json";
    reply.body = value.dump(-1, ' ', false, json::error_handler_t::replace);
    return reply;
}

// A whole number of the record, as a number or a text of digits; nothing otherwise.
std::optional<std::int64_t> number(const json& params, const char* field) {
    auto it = params.find(field);
    if (it == params.end()) return std::nullopt;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_string()) {
        const std::string& text = it->get_ref<const std::string&>();
        // Eighteen digits fit 64 bits, so stoll cannot overflow. A minus sign is refused in text,
        // but a negative JSON number passes, so onSell checks the sign itself.
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 18) return std::nullopt;
        return std::stoll(text);
    }
    return std::nullopt;
}

json paramsOf(const RecordedRequest& r) {
    for (const auto& [name, value] : r.formFields())
        if (name == "params") {
            json parsed = json::parse(value, nullptr, false);
            return parsed.is_object() ? parsed : json();
        }
    return nullptr;
}

}  // namespace

void State::scriptSellReply(TestHttpReply reply) { scriptReply(Endpoint::Sell, std::move(reply)); }

void State::scriptReply(Endpoint endpoint, TestHttpReply reply) {
    std::lock_guard lock(mutex_);
    replies_[endpoint].push_back(std::move(reply));
}

// Takes no lock: the callers already hold mutex_. Replies leave the endpoint's queue in the order
// they were scripted, and each is used once.
std::optional<TestHttpReply> State::scripted(Endpoint endpoint) {
    auto& queue = replies_[endpoint];
    if (queue.empty()) return std::nullopt;
    TestHttpReply reply = std::move(queue.front());
    queue.pop_front();
    return reply;
}

// The pointer goes into the book's vector, so it must not be used after the caller's lock ends or
// an offer is added.
Offer* State::find(const std::string& ordercode) {
    for (Offer& o : book_)
        if (o.ordercode == ordercode) return &o;
    return nullptr;
}

std::string State::addBotOffer(std::int32_t uid, const std::string& nickname, std::int64_t gold, std::int64_t diamonds) {
    std::lock_guard lock(mutex_);
    // Gold is unsigned, so the amount taken is capped at the balance: a bot holding 500 that
    // offers 800 ends at 0, with the offer still showing 800. No tax is charged here.
    ledger->with(uid, [&](Account& a) { a.gold -= std::min<std::uint64_t>(a.gold, static_cast<std::uint64_t>(gold)); });
    const std::int64_t id = nextOffer_++;
    book_.push_back({id, uid, gold, diamonds, "JB" + std::to_string(100000 + id), nickname});
    return book_.back().ordercode;
}

State::Seen State::seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

std::vector<Offer> State::book() const {
    std::lock_guard lock(mutex_);
    return book_;
}

TestHttpReply State::onSell(const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    seen_.sales.push_back(r);
    if (auto reply = scripted(Endpoint::Sell)) return std::move(*reply);
    json params = paramsOf(r);
    // The lambda runs at once, and only after the earlier tests have shown that a text "sign"
    // exists. The signature covers the other fields, so "sign" is removed from a copy before it is
    // computed.
    const bool signedRight = params.is_object() && params.contains("sign") && params["sign"].is_string() && [&] {
        json unsignedParams = params;
        unsignedParams.erase("sign");
        return params["sign"].get<std::string>() == operator_script::paySign(unsignedParams, SIGN_KEY());
    }();
    if (!signedRight) {
        ++seen_.badSigns;
        return jsonReply({{"status", -1}, {"desc", "签名错误"}});
    }
    const auto uid = number(params, "user_id");
    const auto gold = number(params, "gold");
    const auto diamonds = number(params, "diamond");
    // Zero and negative amounts stop here, because need is later cast to unsigned, where a
    // negative would become huge.
    if (!uid || !gold || !diamonds || *gold <= 0 || *diamonds <= 0) return jsonReply({{"status", -1}, {"desc", "参数错误"}});
    // The tax is a percentage on top of the offer, rounded down: 150 gold at a tax of 5 needs 157.
    const std::int64_t need = *gold + *gold * rules_.tax / 100;
    bool enough = false;
    const Account after = ledger->with(static_cast<std::int32_t>(*uid), [&](Account& a) {
        enough = a.gold >= static_cast<std::uint64_t>(need);
        if (enough) a.gold -= static_cast<std::uint64_t>(need);
        return a;
    });
    if (!enough) return jsonReply({{"status", -1}, {"desc", "金币不足"}});
    // Reached after the gold is taken, so a refused sale uses no offer number. Offer 7 gets the
    // code JB100007.
    const std::int64_t id = nextOffer_++;
    book_.push_back({id, static_cast<std::int32_t>(*uid), *gold, *diamonds, "JB" + std::to_string(100000 + id),
                     "玩家" + std::to_string(*uid)});
    return jsonReply({{"status", 1}, {"goldafter", after.gold}, {"goldneed", need}});
}

namespace {

std::optional<std::int64_t> queryNumber(const RecordedRequest& r, const char* name) {
    for (const auto& [field, value] : r.query)
        if (field == name && !value.empty() && value.size() < 10 && value.find_first_not_of("0123456789") == std::string::npos)
            return std::stoll(value);
    return std::nullopt;
}

TestHttpReply noneReply() {
    TestHttpReply reply;
    reply.contentType = "application/json";
    reply.body = "-1";
    return reply;
}

// Whole gold per diamond, rounded down: 10000 gold for 3 diamonds reads 1:3333. The test prevents
// a division by zero.
std::string ratio(const Offer& o) { return "1:" + std::to_string(o.diamonds > 0 ? o.gold / o.diamonds : 0); }

// The bands do not overlap: 10 diamonds belong to type 2 and 11 to type 3. Other types, including
// the default 1, let every offer through.
bool inRange(const Offer& o, std::int64_t type) {
    switch (type) {
        case 2: return o.diamonds >= 1 && o.diamonds <= 10;
        case 3: return o.diamonds > 10 && o.diamonds <= 50;
        case 4: return o.diamonds > 50;
        default: return true;
    }
}

}  // namespace

TestHttpReply State::onList(const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    seen_.lists.push_back(r);
    if (auto reply = scripted(Endpoint::List)) return std::move(*reply);
    const std::int64_t page = std::max<std::int64_t>(1, queryNumber(r, "page").value_or(1));
    const std::int64_t num = std::clamp<std::int64_t>(queryNumber(r, "num").value_or(20), 1, 100);
    const std::int64_t type = queryNumber(r, "type").value_or(1);
    // Pointers let the sort reorder this view while the book keeps its own order; they hold as
    // long as the lock is kept.
    std::vector<const Offer*> open;
    for (const Offer& o : book_)
        if (o.status == Offer::Open && inRange(o, type)) open.push_back(&o);
    if (type == 1)  // most gold per diamond first; ties by age
        std::stable_sort(open.begin(), open.end(), [](const Offer* a, const Offer* b) {
            // Cross-multiplying compares the ratios without rounding: 1000 gold for 3 diamonds
            // against 700 for 2 compares 2000 with 2100, so the second goes first.
            return a->gold * b->diamonds > b->gold * a->diamonds;
        });
    // With 25 open offers and num 20, page 2 starts at index 20 and shows 5; page 3 starts at 40
    // and gets the bare -1 reply, as does an empty book.
    const auto first = static_cast<std::size_t>((page - 1) * num);
    if (first >= open.size()) return noneReply();
    json msg = json::array();
    for (std::size_t i = first; i < open.size() && i < first + static_cast<std::size_t>(num); ++i) {
        const Offer& o = *open[i];
        // user_id and gold go out as text here, while onMine sends gold as a number.
        msg.push_back({{"user_id", std::to_string(o.uid)}, {"nickname", o.nickname}, {"gold", std::to_string(o.gold)},
                       {"diamond", o.diamonds}, {"msg", ratio(o)}, {"ordercode", o.ordercode}});
    }
    return jsonReply({{"msg", msg}});
}

TestHttpReply State::onMine(const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    seen_.mine.push_back(r);
    if (auto reply = scripted(Endpoint::Mine)) return std::move(*reply);
    const auto uid = queryNumber(r, "user_id");
    // Offers of every status are included; without a usable user_id the list stays empty and the
    // reply is -1.
    json msg = json::array();
    for (const Offer& o : book_)
        if (uid && o.uid == *uid)
            msg.push_back({{"status", o.status}, {"buyer_nick", o.buyerNick}, {"gold", o.gold}, {"diamond", o.diamonds},
                           {"msg", ratio(o)}, {"ordercode", o.ordercode}});
    return msg.empty() ? noneReply() : jsonReply({{"msg", msg}});
}

TestHttpReply State::onBuy(const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    seen_.buys.push_back(r);
    const json params = paramsOf(r);
    const auto uid = params.is_object() ? number(params, "user_id") : std::nullopt;
    const std::string code = params.is_object() && params.value("ordercode", json()).is_string()
                                 ? params["ordercode"].get<std::string>()
                                 : "";
    // A scripted reply stands for the answer; the book still moves when the script says so
    // by its status (a lost reply of a purchase the operator made).
    std::optional<TestHttpReply> reply = scripted(Endpoint::Buy);
    // The body "apply" lets the purchase run. If that purchase is then refused, the scripted reply
    // is dropped and the normal refusal is sent.
    if (reply && reply->body != "apply") return std::move(*reply);
    Offer* offer = find(code);
    const auto refuse = [&](const char* desc) { return jsonReply({{"status", -1}, {"desc", desc}}); };
    if (!uid || !offer || offer->status != Offer::Open) return refuse("该商品已下架或已售出");
    const std::int64_t buyer = *uid;
    if (offer->uid == buyer) return refuse("不能购买自己的商品");
    bool enough = false;
    const Account after = ledger->with(static_cast<std::int32_t>(buyer), [&](Account& a) {
        enough = a.diamonds >= offer->diamonds;
        if (enough) {
            a.diamonds -= offer->diamonds;
            a.gold += static_cast<std::uint64_t>(offer->gold);
        }
        return a;
    });
    if (!enough) return refuse("钻石不足");
    // The seller is paid after the buyer's payment went through. mutex_ is held from the status
    // test to the change to Sold, so two requests cannot both buy the offer.
    ledger->with(offer->uid, [&](Account& a) { a.diamonds += offer->diamonds; });
    offer->status = Offer::Sold;
    offer->buyerNick = "玩家" + std::to_string(buyer);
    json answer = {{"status", 1},         {"desc", "购买成功"}, {"diamond", offer->diamonds}, {"diamondafter", after.diamonds},
                   {"gold", offer->gold}, {"goldafter", after.gold}};
    if (reply) {  // "apply": the purchase is made, the answer is the scripted one's delay and nothing
        // Body and content type are replaced; the scripted reply's other settings stay.
        reply->body = answer.dump();
        reply->contentType = "application/json";
        return std::move(*reply);
    }
    return jsonReply(answer);
}

TestHttpReply State::onTakeOff(const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    seen_.takeOffs.push_back(r);
    if (auto reply = scripted(Endpoint::TakeOff)) return std::move(*reply);
    const json params = paramsOf(r);
    const auto uid = params.is_object() ? number(params, "user_id") : std::nullopt;
    const std::string code = params.is_object() && params.value("ordercode", json()).is_string()
                                 ? params["ordercode"].get<std::string>()
                                 : "";
    Offer* offer = find(code);
    if (!uid || !offer || offer->uid != *uid || offer->status != Offer::Open)
        return jsonReply({{"status", -1}, {"desc", "该商品不能下架"}});
    offer->status = Offer::TakenOff;
    // The listed gold comes back but the tax does not: an offer of 1000 at a tax of 5 cost 1050
    // and returns 1000.
    const Account after = ledger->with(offer->uid, [&](Account& a) {
        a.gold += static_cast<std::uint64_t>(offer->gold);
        return a;
    });
    return jsonReply({{"status", 1}, {"desc", "下架成功"}, {"goldafter", after.gold}});
}

std::shared_ptr<State> install(operator_http::State& site, TestHttpServer& content, Rules rules) {
    auto state = std::make_shared<State>(site.ledger, rules);
    std::weak_ptr<State> weak = state;
    site.addIndexService(content, "POST", "Jinbi", "dh", [weak](const RecordedRequest& r) {
        auto st = weak.lock();
        if (!st) return TestHttpReply{503, {}, "text/plain", "gone"};
        return st->onSell(r);
    });
    const auto route = [&](const char* method, const char* m, const char* a, TestHttpReply (State::*handler)(const RecordedRequest&)) {
        // weak and handler are captured by value because this inner lambda is called after the
        // route helper and install have returned.
        site.addIndexService(content, method, m, a, [weak, handler](const RecordedRequest& r) {
            auto st = weak.lock();
            if (!st) return TestHttpReply{503, {}, "text/plain", "gone"};
            return ((*st).*handler)(r);
        });
    };
    route("GET", "Jinbiinter", "record", &State::onList);
    route("GET", "Jinbiinter", "myrecord", &State::onMine);
    route("POST", "Jinbibuy", "buy", &State::onBuy);
    route("POST", "Jinbioff", "off", &State::onTakeOff);
    return state;
}

}  // namespace test_support::market_script
