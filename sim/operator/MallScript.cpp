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

std::shared_ptr<State> install(operator_http::State& site, TestHttpServer& content) {
    auto state = std::make_shared<State>();
    std::weak_ptr<State> weak = state;
    site.addIndexService(content, "GET", "Show", "jiangquan_record", [weak](const RecordedRequest& r) {
        auto st = weak.lock();
        if (!st) return TestHttpReply{503, {}, "text/plain", "gone"};
        return st->onRecords(r);
    });
    return state;
}

}  // namespace test_support::mall_script
