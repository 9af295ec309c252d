/*
 * Serves a prize wheel over HTTP: signed draw requests, plus lists of recent winners and of a
 * player's past draws. answer() checks the signature, then sends a scripted body or, when a ledger
 * is set and no script is, lets drawOnLedger() take the price, pick prizes and credit them. Those
 * draws fill records_ and winners_, which onRecords() and onWinners() read back. One mutex guards
 * this state; drawOnLedger() and the methods ending in Locked count on the caller holding it.
 * Routes keep weak pointers, so the pointer returned by an install function keeps the wheel alive.
 */
#include "sim/operator/WheelHttp.h"

#include <algorithm>
#include <ctime>

#include "sim/operator/OperatorScript.h"

using nlohmann::json;

namespace test_support::wheel_http {

json freePrize(int goodsId, long long gold) {
    return {{"goodsid", goodsId}, {"gold", gold}, {"ticket", 0}, {"car", 0}, {"yacht", 0}};
}

json diamondPrizes(const std::vector<int>& ids, long long gold, long long diamonds) {
    return {{"goodsid", ids}, {"gold", gold}, {"diamond", diamonds}, {"ticket", 0}, {"car", 0}, {"yacht", 0}};
}

json refusal(const std::string& desc) { return {{"status", -1}, {"desc", desc}}; }

std::vector<json> State::draws() const {
    std::lock_guard lock(mutex_);
    return draws_;
}

TestHttpReply State::answer(const RecordedRequest& request, bool diamond) {
    json params;
    // Parsing without exceptions turns bad JSON into a discarded value, which is not an object; it
    // is refused below just like a missing params field.
    for (const auto& [name, value] : request.formFields())
        if (name == "params") params = json::parse(value, nullptr, false);
    std::lock_guard lock(mutex_);
    TestHttpReply reply;
    reply.contentType = "application/json";
    if (!params.is_object() || !params.contains("sign") || !params["sign"].is_string()) {
        reply.body = refusal("sign").dump();
        return reply;
    }
    // The signature covers the other parameters but not itself, so it is taken out of a copy
    // before the check; params keeps it for the record in draws_.
    json unsignedParams = params;
    unsignedParams.erase("sign");
    if (params["sign"].get<std::string>() != operator_script::apiSign(unsignedParams, replies_.key)) {
        reply.body = refusal("sign").dump();
        return reply;
    }
    // Only requests with a matching signature get here, but a draw that the ledger then refuses is
    // recorded too.
    draws_.push_back(params);
    const json& scripted = diamond ? replies_.diamond : replies_.free;
    // On the ledger the draw is made before a broken connection loses its reply.
    const json body = ledger_ && scripted.is_null() ? drawOnLedger(params, diamond) : scripted;
    if (diamond ? replies_.breakDiamond : replies_.breakFree) {
        reply.breakAfterHeaders = true;
        return reply;
    }
    reply.delaySeconds = replies_.delay;
    reply.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    return reply;
}

// ---- on the ledger ----------------------------------------------------------------------------

namespace {

// A gold draw costs kGoldStep times its multiple and must leave kGoldLeft on the account. A
// tenfold draw costs 100,000 and so needs 110,000 gold; a single one needs 20,000.
constexpr std::int64_t kGoldStep = 10'000;
constexpr std::int64_t kLeastGold = 20'000;
constexpr std::int64_t kGoldLeft = 10'000;
constexpr std::int64_t kDiamondPrice = 10;
constexpr std::size_t kWinnersShown = 3;
constexpr int kFirstId = 13, kLastId = 24;  // the face of draw version 2

// Reads a field as a whole number whether it is written as a number or as digits, and gives 0 for
// anything else, including a missing field or a record that is no object. Fractions are cut, so
// 2.9 becomes 2. The limit of 17 digits keeps stoll within range, so it cannot throw.
std::int64_t whole(const json& record, const char* field) {
    if (!record.is_object() || !record.contains(field)) return 0;
    const json& v = record[field];
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number()) return static_cast<std::int64_t>(v.get<double>());
    if (v.is_string()) {
        const std::string t = v.get<std::string>();
        if (!t.empty() && t.size() < 18 && t.find_first_not_of("0123456789") == std::string::npos) return std::stoll(t);
    }
    return 0;
}

// The time is UTC and has no year. gmtime_r writes to a local struct, so concurrent callers do not
// share a buffer.
std::string nowText() {
    const std::time_t t = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%m-%d %H:%M", &parts);
    return text;
}

TestHttpReply jsonReply(const json& value) {
    TestHttpReply reply;
    reply.contentType = "application/json";
    reply.body = value.dump(-1, ' ', false, json::error_handler_t::replace);
    return reply;
}

// At most nine digits are accepted, so the largest value, 999,999,999, fits an int32. Without a
// usable value the result is -1.
std::int32_t queryUid(const RecordedRequest& request, const char* name) {
    for (const auto& [key, value] : request.query)
        if (key == name && !value.empty() && value.size() < 10 && value.find_first_not_of("0123456789") == std::string::npos)
            return static_cast<std::int32_t>(std::stol(value));
    return -1;
}

}  // namespace

// Builds the prize table and the free draws per VIP level from the configuration's rows. Prizes
// are keyed by id as text, and a later row with the same id replaces the earlier one. VIP rows are
// all kept in order, because the position in the array is the level.
LedgerWheel ledgerWheelOf(const json& config, std::uint32_t seed) {
    LedgerWheel wheel;
    wheel.seed = seed;
    const auto rows = [&](const char* key) { return config.is_object() && config.contains(key) && config[key].is_array() ? config[key] : json::array(); };
    for (const json& row : rows("lottery")) {
        const std::int64_t id = whole(row, "a");
        // This also skips rows that are not objects, for which whole() gives 0; row.value() below
        // would throw on them.
        if (id < 1) continue;
        wheel.prizes[std::to_string(id)] = {{"id", id}, {"type", whole(row, "b")}, {"value", whole(row, "c")},
                                            {"name", row.value("g", json(""))}};
    }
    for (const json& row : rows("vip")) wheel.vip.push_back({{"raffleticketnum", whole(row, "a")}});
    return wheel;
}

void State::useLedger(std::shared_ptr<Ledger> ledger, LedgerWheel wheel) {
    std::lock_guard lock(mutex_);
    ledger_ = std::move(ledger);
    // The seed is read before wheel is moved from. With the same seed and prizes, the random picks
    // come in the same order.
    random_.seed(wheel.seed);
    wheel_ = std::move(wheel);
    // A null script is what sends answer() to the ledger; setting one again later overrides the
    // ledger draw.
    replies_.free = nullptr;
    replies_.diamond = nullptr;
}

std::int64_t State::freeLeft(std::int32_t uid) {
    std::lock_guard lock(mutex_);
    if (!ledger_) return 0;
    const int level = ledger_->get(uid).vipLevel;
    const json row = wheel_.vip.is_array() && static_cast<std::size_t>(level) < wheel_.vip.size() ? wheel_.vip[level] : json();
    // A level beyond the table has no row and so no free draws. The floor of 0 matters when the
    // allowance is below the draws already used: 1 allowed and 3 used gives 0, not -2.
    return std::max<std::int64_t>(whole(row, "raffleticketnum") - freeUsed_[uid], 0);
}

// Queued ids come first, one per pick, and are not checked against the prize table. Otherwise each
// id from kFirstId to kLastId that has a prize is equally likely; with no prizes at all the result
// is kFirstId.
int State::pickLocked() {
    if (!replies_.nextIds.empty()) {
        const int id = replies_.nextIds.front();
        replies_.nextIds.pop_front();
        return id;
    }
    std::vector<int> ids;
    for (int id = kFirstId; id <= kLastId; ++id)
        if (wheel_.prizes.is_object() && wheel_.prizes.contains(std::to_string(id))) ids.push_back(id);
    if (ids.empty()) return kFirstId;
    return ids[std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(random_)];
}

// Adds one prize to the player and returns what was won for the reply and the record. Gold and
// tickets go to the account, cars and yachts to the State's own cars_. A prize value of 500 with
// multiple 5 credits 2,500. An id without a prize has type 0 and amount 0, so nothing is added.
json State::creditLocked(std::int32_t uid, Account& account, int id, std::int64_t multiple) {
    const std::string key = std::to_string(id);
    const json prize = wheel_.prizes.is_object() && wheel_.prizes.contains(key) ? wheel_.prizes[key] : json();
    const int type = static_cast<int>(whole(prize, "type"));
    const std::int64_t amount = whole(prize, "value") * multiple;
    json won = {{"gold", 0}, {"ticket", 0}, {"car", 0}, {"yacht", 0}};
    auto& [cars, yachts] = cars_[uid];
    switch (type) {
        case 1: account.gold += static_cast<std::uint64_t>(amount); won["gold"] = amount; break;
        case 3: cars += amount; won["car"] = amount; break;
        case 4: yachts += amount; won["yacht"] = amount; break;
        case 5: account.tickets += amount; won["ticket"] = amount; break;
        default: break;  // phone credit is handed out by customer service
    }
    won["type"] = type;
    won["amount"] = amount;
    return won;
}

json State::drawOnLedger(const json& params, bool diamond) {
    const auto uid = static_cast<std::int32_t>(whole(params, "user_id"));
    if (uid < 1) return refusal("用户不存在");
    if (diamond) {
        // The price of kDiamondPrice is taken once for all ten picks, and the check comes before
        // any change, so a refusal leaves the account as it was. The reply carries the balances
        // after the draw, whereas the single draw below reports only what was won.
        return ledger_->with(uid, [&](Account& a) -> json {
            if (a.diamonds < kDiamondPrice) return refusal("钻石不足");
            a.diamonds -= kDiamondPrice;
            json ids = json::array();
            for (int i = 0; i < 10; ++i) {
                const int id = pickLocked();
                const json won = creditLocked(uid, a, id, 1);
                records_[uid].push_back({{"operator", nowText()}, {"drawtype", 3}, {"awardtype", won["type"]},
                                         {"awardvalue", won["amount"]}});
                ids.push_back(id);
            }
            const auto& [cars, yachts] = cars_[uid];
            return {{"status", 1}, {"goodsid", ids}, {"gold", a.gold}, {"diamond", a.diamonds},
                    {"ticket", a.tickets}, {"car", cars}, {"yacht", yachts}};
        });
    }
    const std::int64_t drawtype = whole(params, "drawtype");
    const std::int64_t times = whole(params, "drawtimes");
    if (drawtype == 1) {
        const int level = ledger_->get(uid).vipLevel;
        const json row = wheel_.vip.is_array() && level < static_cast<int>(wheel_.vip.size()) ? wheel_.vip[level] : json();
        // mutex_ is held from this check to the increment of freeUsed_ below, so two requests
        // cannot both use the last free draw.
        if (freeUsed_[uid] >= whole(row, "raffleticketnum")) return refusal("今日免费抽奖次数已用完");
    } else if (drawtype == 2) {
        if (times != 1 && times != 2 && times != 5 && times != 10) return refusal("倍数不对");
    } else {
        return refusal("抽奖类型不对");
    }
    return ledger_->with(uid, [&](Account& a) -> json {
        // A free draw counts once, whatever drawtimes says.
        const std::int64_t multiple = drawtype == 1 ? 1 : times;
        if (drawtype == 2) {
            const std::int64_t cost = multiple * kGoldStep;
            // The signed copy lets the difference go below zero instead of wrapping: 20,000 gold
            // and a tenfold draw give -80,000, which is refused.
            const auto gold = static_cast<std::int64_t>(a.gold);
            if (gold < kLeastGold || gold - cost < kGoldLeft) return refusal("金币不足");
            a.gold -= static_cast<std::uint64_t>(cost);
        } else {
            ++freeUsed_[uid];
        }
        const int id = pickLocked();
        const json won = creditLocked(uid, a, id, multiple);
        records_[uid].push_back({{"operator", nowText()}, {"drawtype", drawtype}, {"awardtype", won["type"]},
                                 {"awardvalue", won["amount"]}});
        // Only gold wins of free and gold draws enter the winners list; diamond draws have
        // returned earlier. The newest entry is in front and the oldest drops off beyond
        // kWinnersShown.
        if (won["gold"].get<std::int64_t>() > 0) {
            winners_.push_front({{"user_id", uid}, {"headerpic", "0"}, {"nickname", "玩家" + std::to_string(uid)},
                                 {"wingold", won["gold"]}});
            if (winners_.size() > kWinnersShown) winners_.pop_back();
        }
        return {{"status", 1}, {"goodsid", id}, {"gold", won["gold"]}, {"ticket", won["ticket"]},
                {"car", won["car"]}, {"yacht", won["yacht"]}};
    });
}

void State::addWinner(std::int32_t uid, const std::string& headerpic, const std::string& nickname, std::int64_t wingold) {
    std::lock_guard lock(mutex_);
    winners_.push_front({{"user_id", uid}, {"headerpic", headerpic}, {"nickname", nickname}, {"wingold", wingold}});
    if (winners_.size() > kWinnersShown) winners_.pop_back();
}

void State::addRecord(std::int32_t uid, int drawtype, int awardtype, std::int64_t awardvalue) {
    std::lock_guard lock(mutex_);
    records_[uid].push_back({{"operator", nowText()}, {"drawtype", drawtype}, {"awardtype", awardtype}, {"awardvalue", awardvalue}});
}

std::vector<RecordedRequest> State::winnerRequests() const {
    std::lock_guard lock(mutex_);
    return winnerRequests_;
}

std::vector<RecordedRequest> State::recordRequests() const {
    std::lock_guard lock(mutex_);
    return recordRequests_;
}

// The request is recorded even when a queued reply answers it. Each queued reply serves one
// request, then the list from winners_ is sent again; an empty list is answered with a bare -1
// instead of an array.
TestHttpReply State::onWinners(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    winnerRequests_.push_back(request);
    if (!replies_.winnersReplies.empty()) {
        TestHttpReply reply = std::move(replies_.winnersReplies.front());
        replies_.winnersReplies.pop_front();
        return reply;
    }
    if (winners_.empty()) return jsonReply(-1);
    json list = json::array();
    for (const json& w : winners_) list.push_back(w);
    return jsonReply(list);
}

// Follows the same order as onWinners(): record, queued reply, then stored data. A missing or
// malformed uid ends in the same lookup as an unknown one, and a player without records gets -1.
TestHttpReply State::onRecords(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    recordRequests_.push_back(request);
    if (!replies_.recordReplies.empty()) {
        TestHttpReply reply = std::move(replies_.recordReplies.front());
        replies_.recordReplies.pop_front();
        return reply;
    }
    const auto it = records_.find(queryUid(request, "uid"));
    if (it == records_.end() || it->second.empty()) return jsonReply(-1);
    // Newest first, as the operator lists them.
    json show = json::array();
    for (auto r = it->second.rbegin(); r != it->second.rend(); ++r) show.push_back(*r);
    return jsonReply({{"show", show}});
}

namespace {
// Gives a new wheel scripted answers, so it can reply to signed draws without a ledger.
void defaults(State& state, std::string key) {
    state.with([&](Replies& r) {
        r.key = std::move(key);
        r.free = freePrize(13, 500);
        r.diamond = diamondPrizes({13, 14, 15, 16, 17, 18, 19, 20, 21, 22}, 0, 0);
    });
}
}  // namespace

// Binds two actions of one service: zuan runs the diamond draw, the other the free and gold draws.
std::shared_ptr<State> installOnIndex(operator_http::State& site, TestHttpServer& server, std::string key) {
    auto state = std::make_shared<State>();
    defaults(*state, std::move(key));
    std::weak_ptr<State> weak = state;
    for (const auto& [a, diamond] : {std::pair<const char*, bool>{"", false}, {"zuan", true}}) {
        const bool isDiamond = diamond;
        site.addIndexService(server, "POST", "Bullwheel", a, [weak, isDiamond](const RecordedRequest& request) {
            auto s = weak.lock();
            return s ? s->answer(request, isDiamond) : TestHttpReply{404};
        });
    }
    return state;
}

std::shared_ptr<State> installOnLedger(operator_http::State& site, TestHttpServer& server, std::string key,
                                       LedgerWheel wheel) {
    auto state = installOnIndex(site, server, std::move(key));
    // Must follow installOnIndex(), which sets the default scripts; useLedger() clears them. In
    // the other order the scripts would remain and no draw would reach the ledger.
    state->useLedger(site.ledger, std::move(wheel));
    std::weak_ptr<State> weak = state;
    site.addIndexService(server, "GET", "Show", "choujiang", [weak](const RecordedRequest& request) {
        auto s = weak.lock();
        return s ? s->onWinners(request) : TestHttpReply{404};
    });
    site.addIndexService(server, "GET", "Show", "lottery", [weak](const RecordedRequest& request) {
        auto s = weak.lock();
        return s ? s->onRecords(request) : TestHttpReply{404};
    });
    return state;
}

// Binds the two draws to plain paths, with scripted replies and no routes for winners or records.
std::shared_ptr<State> install(TestHttpServer& server, const std::string& freePath, const std::string& diamondPath,
                               std::string key) {
    auto state = std::make_shared<State>();
    defaults(*state, std::move(key));
    std::weak_ptr<State> weak = state;
    auto route = [weak](bool diamond) {
        return [weak, diamond](const RecordedRequest& request) {
            auto s = weak.lock();
            return s ? s->answer(request, diamond) : TestHttpReply{404};
        };
    };
    server.route("POST", freePath, route(false));
    server.route("POST", diamondPath, route(true));
    return state;
}

}  // namespace test_support::wheel_http
