/*
 * Writes the account notice bodies, reads two client requests and plays gold transfers against a
 * ledger. A transfer request is parsed, recorded, checked and debited from the sender, then
 * credited to the receiver and added to the records from which the later record query is answered.
 * The ledger maps the connection to a uid, so no handler takes the sender from the request body.
 * The handlers share one state, which the caller also gets and may change between requests.
 */
#include "sim/scripts/NoticeScript.h"

#include <utility>

#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/BodyReader.h"
#include "sim/scripts/BodyWriter.h"
#include "sim/scripts/StateReplies.h"

namespace test_support::notice_script {

Bytes payFinishBody(const PayFinish& p) {
    BodyWriter w;
    w.u8(p.result);
    if (p.result != 1) return w.take();
    return w.i32(p.goodsId).i32(p.diamonds).u64(p.gold).u8(p.vipLevel).i32(p.vipEndTime).i32(p.goldAdded)
        .i32(p.drawsAdded).i32(p.ticketsAdded).take();
}

Bytes slotConfigBody(const std::vector<std::int32_t>& channels) {
    BodyWriter w;
    // The count is one byte, so a caller must pass at most 255 channels for it to match the
    // entries that follow.
    w.u8(static_cast<std::uint8_t>(channels.size()));
    for (std::int32_t c : channels) w.i32(c);
    return w.take();
}

Bytes transferAcceptedBody(std::int32_t receivingUid, std::int32_t gold, std::uint64_t ownGold) {
    return BodyWriter().u8(1).i32(receivingUid).i32(gold).u64(ownGold).take();
}
Bytes transferRefusedBody(std::uint8_t error) { return BodyWriter().u8(0).u8(error).take(); }

Bytes transferRecordsBody(const std::vector<TransferRecord>& records) {
    BodyWriter w;
    w.u8(static_cast<std::uint8_t>(records.size()));
    for (const TransferRecord& r : records) w.i32(r.touserid).i32(r.fromuserid).i32(r.transfergold).i32(r.time);
    return w.take();
}

Bytes transferReceivedBody(std::int32_t sendingUid, std::int32_t gold, std::uint64_t ownGold) {
    return BodyWriter().u8(1).i32(sendingUid).i32(gold).u64(ownGold).take();
}

Bytes lotteryAcceptedBody(std::uint32_t drawId, std::uint64_t ownGold, std::uint32_t value, std::uint8_t multiple) {
    return BodyWriter().u8(1).u32(drawId).u64(ownGold).u32(value).u8(multiple).take();
}
Bytes lotteryRefusedBody(std::uint8_t error) { return BodyWriter().u8(0).u8(error).take(); }

Bytes wealthBody(std::uint64_t gold, std::int32_t diamonds, std::int32_t tickets, std::uint8_t result,
                 std::uint8_t code) {
    return BodyWriter().u8(result).u64(gold).i32(diamonds).i32(tickets).u8(code).take();
}

Bytes sellGoodsBody(std::uint64_t gold, std::uint32_t diamonds, std::uint32_t tickets, const std::string& message) {
    return BodyWriter().u64(gold).u32(diamonds).u32(tickets).byteString(message).take();
}

Bytes vipChangeBody(std::uint8_t vipLevel, std::uint8_t cardType, std::uint8_t cardCount, std::int32_t vipPoints) {
    return BodyWriter().u8(vipLevel).u8(cardType).u8(cardCount).i32(vipPoints).take();
}

// On the wire the amount comes before the receiving uid, the reverse of their order in the
// accepted reply.
std::optional<TransferRequest> parseTransferRequest(const Bytes& body) {
    return parseWhole(body, [](QXByteArray& r) {
        TransferRequest t;
        t.gold = r.readInt();
        t.receivingUid = r.readInt();
        return t;
    });
}

std::optional<LotteryRequest> parseLotteryRequest(const Bytes& body) {
    return parseWhole(body, [](QXByteArray& r) {
        LotteryRequest l;
        l.freeFlag = r.readUByte();
        l.times = r.readUByte();
        l.version = r.readUByte();
        return l;
    });
}

std::shared_ptr<State> installReplies(TestGameServer& server, std::shared_ptr<Ledger> ledger) {
    auto state = std::make_shared<State>();
    // A ledger passed in is shared, not copied: transfers made here change the balances that its
    // other holders see.
    state->ledger = ledger ? std::move(ledger) : std::make_shared<Ledger>(Account{.gold = 1'000'000});
    using Request = TestGameServer::Request;
    const StateReplies replies(server, state);
    replies.on(NET_CONFIG::MSG_REQ_TRANSFER_GOLD, [](TestGameServer& s, State& st, const Request& q) {
        auto request = parseTransferRequest(q.body);
        if (!request) return;
        // Recorded before the outcome is known, so refused transfers are in the list as well; a
        // body that does not parse is neither recorded nor answered.
        st.transferRequests.push_back(*request);
        // A negative amount wraps to a huge number here. The check for amounts of zero or less,
        // which refuses with error 1, must therefore stay ahead of the arithmetic on gold.
        const auto gold = static_cast<std::uint64_t>(request->gold);
        const std::int32_t uid = st.ledger->uidOf(q.connection);
        std::optional<std::uint8_t> refusal = st.refuseTransferWith;
        std::uint64_t left = 0;
        // A refusal set in the state skips the ledger altogether, so the balance is neither
        // checked nor changed.
        if (!refusal) {
            // The gold leaves the sender and reaches the receiver in one step.
            refusal = st.ledger->with(uid, [&](Account& a) -> std::optional<std::uint8_t> {
                if (request->gold <= 0) return 1;
                auto rate = st.feeRates.find(a.vipLevel);
                // Integer division rounds the fee down: at 5 percent, 1000 gold costs 50 more, so
                // the sender needs 1050, while 19 gold costs no fee.
                const std::uint64_t fee = rate == st.feeRates.end() ? 0 : gold * rate->second / 100;
                if (gold + fee > a.gold) return 2;
                left = a.gold -= gold + fee;
                return std::nullopt;
            });
            // The receiver gets the amount without the fee, and only after the sender's debit went
            // through.
            if (!refusal) st.ledger->with(request->receivingUid, [&](Account& a) { a.gold += gold; });
        }
        if (refusal) {
            s.send(NET_CONFIG::MSG_RSP_TRANSFER_GOLD, transferRefusedBody(*refusal));
            return;
        }
        // The clock steps by one per record, so accepted transfers carry rising times without a
        // real clock. The record keeps the sender's real uid, which the record query needs to tell
        // sent from received.
        st.records.push_back({request->receivingUid, uid, request->gold, st.clock++});
        s.send(NET_CONFIG::MSG_RSP_TRANSFER_GOLD, transferAcceptedBody(request->receivingUid, request->gold, left));
    });
    replies.on(NET_CONFIG::MSG_REQ_TRANSFER_GOLD_RECORD, [](TestGameServer& s, State& st, const Request& q) {
        const std::int32_t uid = st.ledger->uidOf(q.connection);
        std::vector<TransferRecord> own;
        for (const TransferRecord& r : st.records) {
            // The sender test comes first, so a transfer to oneself is listed once, as a sent one
            // with fromuserid 0.
            if (r.fromuserid == uid)
                own.push_back({r.touserid, 0, r.transfergold, r.time});
            else if (r.touserid == uid)
                own.push_back(r);
        }
        // Records are oldest first, so the cut drops the oldest: of 300, the first 45 go and the
        // last 255 are sent.
        if (own.size() > 255) own.erase(own.begin(), own.end() - 255);  // the count is one byte
        s.send(NET_CONFIG::MSG_RSP_TRANSFER_GOLD_RECORD, transferRecordsBody(own));
    });
    replies.on(NET_CONFIG::MSG_REQ_UPDATE_WEALTH, [](TestGameServer& s, State& st, const Request& q) {
        const Account a = st.ledger->get(st.ledger->uidOf(q.connection));
        s.send(NET_CONFIG::MSG_RSP_UPDATE_WEALTH, wealthBody(a.gold, static_cast<std::int32_t>(a.diamonds),
                                                             static_cast<std::int32_t>(a.tickets)));
    });
    return state;
}

}  // namespace test_support::notice_script
