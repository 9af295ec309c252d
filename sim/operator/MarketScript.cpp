#include "sim/operator/MarketScript.h"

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

void State::scriptSellReply(TestHttpReply reply) {
    std::lock_guard lock(mutex_);
    sellReplies_.push_back(std::move(reply));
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
    if (!sellReplies_.empty()) {
        TestHttpReply reply = std::move(sellReplies_.front());
        sellReplies_.pop_front();
        return reply;
    }
    json params = paramsOf(r);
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
    if (!uid || !gold || !diamonds || *gold <= 0 || *diamonds <= 0) return jsonReply({{"status", -1}, {"desc", "参数错误"}});
    const std::int64_t need = *gold + *gold * rules_.tax / 100;
    bool enough = false;
    const Account after = ledger->with(static_cast<std::int32_t>(*uid), [&](Account& a) {
        enough = a.gold >= static_cast<std::uint64_t>(need);
        if (enough) a.gold -= static_cast<std::uint64_t>(need);
        return a;
    });
    if (!enough) return jsonReply({{"status", -1}, {"desc", "金币不足"}});
    book_.push_back({nextOffer_++, static_cast<std::int32_t>(*uid), *gold, *diamonds});
    return jsonReply({{"status", 1}, {"goldafter", after.gold}, {"goldneed", need}});
}

std::shared_ptr<State> install(operator_http::State& site, TestHttpServer& content, Rules rules) {
    auto state = std::make_shared<State>(site.ledger, rules);
    std::weak_ptr<State> weak = state;
    site.addIndexService(content, "POST", "Jinbi", "dh", [weak](const RecordedRequest& r) {
        auto st = weak.lock();
        if (!st) return TestHttpReply{503, {}, "text/plain", "gone"};
        return st->onSell(r);
    });
    return state;
}

}  // namespace test_support::market_script
