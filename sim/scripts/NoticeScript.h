#pragma once
// Account notices and gold transfer as the game server plays them: bodies of the payment
// result, slot switch, transfer replies and notices, lucky draw, wealth refresh, shop purchase
// and VIP change, in the order the client reads them; readers of the transfer and lucky-draw
// requests; and scripted replies that keep a bank of own gold.
//
//   auto state = notice_script::installReplies(server);  // transfers pass, wealth from state
//   state->refuseTransferWith = 3;                        // the next transfers are refused

#include <cstdint>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "libs/Bytes.h"
#include "sim/Ledger.h"

namespace test_support {

class TestGameServer;

namespace notice_script {

struct PayFinish {
    std::uint8_t result = 1;
    std::int32_t goodsId = 0;
    std::int32_t diamonds = 0;
    std::uint64_t gold = 0;
    std::uint8_t vipLevel = 0;
    std::int32_t vipEndTime = 0;
    std::int32_t goldAdded = 0;
    std::int32_t drawsAdded = 0;
    std::int32_t ticketsAdded = 0;
};
Bytes payFinishBody(const PayFinish& pay);  // 24721; only the result when it is not 1

Bytes slotConfigBody(const std::vector<std::int32_t>& channels);  // 820

// 329: accepted (receiving uid, gold, own gold) or refused with an error code.
Bytes transferAcceptedBody(std::int32_t receivingUid, std::int32_t gold, std::uint64_t ownGold);
Bytes transferRefusedBody(std::uint8_t error);

struct TransferRecord {
    std::int32_t touserid = 0;
    std::int32_t fromuserid = 0;
    std::int32_t transfergold = 0;
    std::int32_t time = 0;
};
Bytes transferRecordsBody(const std::vector<TransferRecord>& records);  // 338

// 336 with result 1.
Bytes transferReceivedBody(std::int32_t sendingUid, std::int32_t gold, std::uint64_t ownGold);

// 340.
Bytes lotteryAcceptedBody(std::uint32_t drawId, std::uint64_t ownGold, std::uint32_t value, std::uint8_t multiple);
Bytes lotteryRefusedBody(std::uint8_t error);

// 342 and 519.
Bytes wealthBody(std::uint64_t gold, std::int32_t diamonds, std::int32_t tickets, std::uint8_t result = 1,
                 std::uint8_t code = 0);
Bytes sellGoodsBody(std::uint64_t gold, std::uint32_t diamonds, std::uint32_t tickets, const std::string& message);

// 615.
Bytes vipChangeBody(std::uint8_t vipLevel, std::uint8_t cardType, std::uint8_t cardCount, std::int32_t vipPoints);

// What the client sends.
struct TransferRequest {
    std::int32_t gold = 0;
    std::int32_t receivingUid = 0;
};
struct LotteryRequest {
    std::uint8_t freeFlag = 0;
    std::uint8_t times = 0;
    std::uint8_t version = 0;
};
// Absent when the body is not one whole request of that kind.
std::optional<TransferRequest> parseTransferRequest(const Bytes& body);
std::optional<LotteryRequest> parseLotteryRequest(const Bytes& body);

struct State {
    std::shared_ptr<Ledger> ledger;  // gold, diamonds and tickets of the sender
    std::optional<std::uint8_t> refuseTransferWith;  // error code of refused transfers
    std::vector<TransferRecord> records;              // accepted transfers, oldest first
    std::vector<TransferRequest> transferRequests;
    std::int32_t clock = 1'700'000'000;               // time stamp of the next record
    // Fee in percent of the amount by the sender's VIP level (the ledger's); absent: none.
    std::map<std::uint8_t, std::int32_t> feeRates;
};

// 328 -> 329 (the amount and its fee leave the sender's carried gold; refused with
// refuseTransferWith, or when short of gold with error 2), 337 -> 338 with the asker's records
// (fromuserid 0 for its own transfers), 341 -> 342 with the account. Without a ledger the
// script keeps one of its own, opening with 1000000 gold.
std::shared_ptr<State> installReplies(TestGameServer& server, std::shared_ptr<Ledger> ledger = nullptr);

}  // namespace notice_script
}  // namespace test_support
