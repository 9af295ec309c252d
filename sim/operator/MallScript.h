#pragma once
// The operator's ticket-mall records on the content server's "/index.php":
//
//   JIANGQUAN_HISTORY  (GET m=Show&a=jiangquan_record&user_id=UID)  the uid's exchanges as a
//                      JSON list of {addtime, meno}, or "-1" when there are none
//   JIANGQUAN_DUIHUAN_URL  (POST m=Duihuan&a=dh)  takes the goods' "nums" tickets from the
//                      ledger and records the exchange: {status 1, desc, gold_after, ticket_after};
//                      too few tickets or an unknown goods {status -1, desc}. Signature not checked.
//
//   auto mall = mall_script::install(*site, content, ticketGoods);
//   mall->addRecord(uid, "2026-12-01 10:00", "话费10元");

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/Ledger.h"
#include "sim/TestHttpServer.h"
#include "sim/operator/OperatorHttp.h"

namespace test_support::mall_script {

class State {
public:
    State(std::shared_ptr<Ledger> ledger, nlohmann::json goods) : ledger(std::move(ledger)), goods_(std::move(goods)) {}

    void addRecord(std::int32_t uid, const std::string& addtime, const std::string& meno);
    // Replies that take the place of the next computed ones (after the request is recorded).
    void scriptRecordReply(TestHttpReply reply);
    std::vector<RecordedRequest> recordRequests() const;

    void scriptExchangeReply(TestHttpReply reply);
    std::vector<RecordedRequest> exchangeRequests() const;

    TestHttpReply onRecords(const RecordedRequest& r);
    TestHttpReply onExchange(const RecordedRequest& r);

    const std::shared_ptr<Ledger> ledger;

private:
    mutable std::mutex mutex_;
    std::map<std::int32_t, nlohmann::json> records_;
    std::deque<TestHttpReply> recordReplies_;
    std::vector<RecordedRequest> seen_;
    nlohmann::json goods_;
    std::deque<TestHttpReply> exchangeReplies_;
    std::vector<RecordedRequest> exchanges_;
};

std::shared_ptr<State> install(operator_http::State& site, TestHttpServer& content,
                               nlohmann::json ticketGoods = nlohmann::json::array());

}  // namespace test_support::mall_script
