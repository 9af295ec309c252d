#include "sim/operator/MallScript.h"

#include <utility>

namespace test_support::mall_script {

using nlohmann::json;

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
    if (!exchangeReplies_.empty()) {
        TestHttpReply reply = std::move(exchangeReplies_.front());
        exchangeReplies_.pop_front();
        return reply;
    }
    const auto answer = [](const json& value) {
        TestHttpReply reply;
        reply.contentType = "application/json";
        reply.body = value.dump(-1, ' ', false, json::error_handler_t::replace);
        return reply;
    };
    json params;
    for (const auto& [name, value] : r.formFields())
        if (name == "params") params = json::parse(value, nullptr, false);
    if (!params.is_object()) return answer({{"status", -1}, {"desc", "参数错误"}});
    const auto text = [](const json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); };
    const std::string id = text(params.value("id", json("")));
    const json* goods = nullptr;
    if (goods_.is_array())
        for (const json& g : goods_)
            if (g.is_object() && text(g.value("id", json())) == id) goods = &g;
    if (!goods) return answer({{"status", -1}, {"desc", "没有这个商品"}});
    const json& priceValue = goods->value("nums", json(0));
    const std::string priceText = text(priceValue);
    const bool digits = !priceText.empty() && priceText.size() < 18 && priceText.find_first_not_of("0123456789") == std::string::npos;
    const std::int64_t price = priceValue.is_number_integer() ? priceValue.get<std::int64_t>() : digits ? std::stoll(priceText) : 0;
    const json& uidValue = params.value("user_id", json(0));
    const auto uid = static_cast<std::int32_t>(uidValue.is_number_integer() ? uidValue.get<std::int64_t>() : 0);
    bool enough = false;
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

std::shared_ptr<State> install(operator_http::State& site, TestHttpServer& content, json ticketGoods) {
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
    return state;
}

}  // namespace test_support::mall_script
