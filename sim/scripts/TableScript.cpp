/*
 * Writes the card table's messages as bytes and sends them on a test's demand. Each body()
 * overload lays out one message, and the push functions pair that body with its message id.
 * installReplies() covers the other direction, registering prepared answers to the player's
 * requests. No table is simulated: a push neither checks nor updates anything here, so the test
 * has to keep seats, gold and rounds consistent from one message to the next.
 */
#include "sim/scripts/TableScript.h"

#include "sim/TestGameServer.h"
#include "sim/scripts/BodyWriter.h"

namespace test_support::table_script {

namespace {

// Message ids of this script.
enum : std::uint16_t {
    kReqAddScore = 1,
    kReqCompare = 3,
    kReqLook = 4,
    kReqReady = 8,
    kReqLeaveRoom = 7,
    kReqLeaveChair = 18,
    kReqAllIn = 118,
    kReqReward = 119,
    kReqKick = 131,
    kReqPayExpression = 272,
    kPayExpressionNotice = 273,
    kKickReply = 276,
    kTableChips = 610,
    kGameStart = 769,
    kGameEnd = 770,
    kAddScore = 771,
    kGiveUp = 773,
    kCompare = 774,
    kLook = 775,
    kStatusChange = 776,
    kSiteDown = 784,
    kSysLeave = 788,
    kAllIn = 801,
    kKick = 803,
    kUpdateGold = 804,
    // Several reply ids are the request id plus 24576 (1 gives 24577, 18 gives 24594), but reward,
    // all-in and kick break the pattern, so a reply id cannot be computed from its request.
    kAddScoreReply = 24577,
    kCompareReply = 24579,
    kLookReply = 24580,
    kReadyReply = 24584,
    kLeaveRoomReply = 24583,
    kLeaveChairReply = 24594,
    kRewardReply = 24697,
    kAllInReply = 24727,
};

// Reads four bytes, lowest first: 11 27 00 00 in hex is 10001. The shifts are done unsigned so
// that a high top byte does not disturb the sign until the final cast.
std::int32_t i32At(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b.at(at + i)) << (8 * i);
    return static_cast<std::int32_t>(v);
}

}  // namespace

// The seat count goes out as one byte before the seats, so the list may hold at most 255; three
// seats make a body of 18 bytes.
Bytes body(const GameStart& n) {
    BodyWriter w;
    w.u32(n.tableVm).u8(n.bankerPos).u8(n.actorPos).u32(n.sysBaseGolds);
    w.u8(static_cast<std::uint8_t>(n.playerChair.size()));
    for (std::uint8_t seat : n.playerChair) w.u8(seat);
    return w.i32(n.tableId).take();
}

// Neither the number of seats nor the length of the cards is written, so the reader has to know
// both beforehand; a missing seat would shift everything after it.
Bytes body(const GameEnd& n) {
    BodyWriter w;
    w.u32(n.winnerTax);
    for (const EndSeat& s : n.seats) w.u64(s.vm).i32(s.winVm).u32(s.tickets).raw(s.playerCards);
    return w.i32(n.tableId).take();
}

Bytes body(const AddScore& n) {
    return BodyWriter()
        .u8(n.actorPos).u8(n.pos).u32(n.addGold).u32(n.totalGold).u8(n.round).u32(n.curGold).u8(n.isAdd)
        .u64(n.vm).u32(n.tableAllVm).i32(n.tableId)
        .take();
}

Bytes body(const GiveUp& n) { return BodyWriter().u8(n.actorPos).u8(n.pos).u8(n.round).i32(n.tableId).take(); }

Bytes body(const CompareCard& n) {
    return BodyWriter()
        .u8(n.actorPos).u8(n.pos).u8(n.targetPos).u8(n.losePos).u8(n.round).u32(n.compareGold).u32(n.curGold)
        .u64(n.vm).u32(n.totalGold).u32(n.tableAllVm).i32(n.tableId)
        .take();
}

Bytes body(const LookCard& n) { return BodyWriter().u8(n.pos).raw(n.cards).i32(n.tableId).take(); }

// vm is 32 bits wide here, though AddScore and CompareCard send a 64-bit vm; only actorVm has the
// full width.
Bytes body(const AllIn& n) {
    return BodyWriter()
        .u8(n.actorPos).u8(n.pos).u32(n.vm).u32(n.tableVm).u8(n.round).u32(n.curVm).u64(n.actorVm)
        .u32(n.totalGold).u32(n.tableAllVm).i32(n.tableId)
        .take();
}

Bytes body(const TableChips& n) {
    BodyWriter w;
    w.i32(n.roomid).i32(n.curGold);
    for (std::int32_t step : n.vmSteps) w.i32(step);
    return w.take();
}

// charm follows the address directly, unlike in the table snapshot, where it comes after the table
// id.
Bytes body(const SiteDown& n) {
    return BodyWriter()
        .u32(n.uid).u8(n.gender).u8(n.vipType).u32(n.avatarId).i16(n.level).u64(n.vm).u8(n.pos).u8(n.gameState)
        .u32(n.gamingVm).shortString(n.avatar).shortString(n.nickname).shortString(n.addr).i32(n.charm)
        .take();
}

Bytes body(const UpdateGold& n) {
    return BodyWriter().i32(n.uid).u64(n.vm).u8(n.vipType).i32(n.vipExpiry).i32(n.diamonds).u64(n.deposit).take();
}

// The names and the seat follow only result 1; any other result ends the body after the two uids,
// at 9 bytes.
Bytes body(const Kick& n) {
    BodyWriter w;
    w.u8(n.result).i32(n.uid).i32(n.targetUid);
    if (n.result == 1) w.byteString(n.bekickname).byteString(n.kickname).u8(n.pos);
    return w.take();
}

Bytes body(const PayExpression& n) {
    return BodyWriter().i32(n.uid).i32(n.targetUid).u8(n.index).u8(n.count).i32(n.gold).take();
}

Bytes statusChangeBody(std::uint8_t pos, std::uint8_t status) { return BodyWriter().u8(pos).u8(status).take(); }

Bytes sysLeaveBody() { return BodyWriter().u8(0).take(); }

void pushGameStart(TestGameServer& server, const GameStart& n) { server.send(kGameStart, body(n)); }
void pushGameEnd(TestGameServer& server, const GameEnd& n) { server.send(kGameEnd, body(n)); }
void pushAddScore(TestGameServer& server, const AddScore& n) { server.send(kAddScore, body(n)); }
void pushGiveUp(TestGameServer& server, const GiveUp& n) { server.send(kGiveUp, body(n)); }
void pushCompareCard(TestGameServer& server, const CompareCard& n) { server.send(kCompare, body(n)); }
void pushLookCard(TestGameServer& server, const LookCard& n) { server.send(kLook, body(n)); }
void pushAllIn(TestGameServer& server, const AllIn& n) { server.send(kAllIn, body(n)); }
void pushTableChips(TestGameServer& server, const TableChips& n) { server.send(kTableChips, body(n)); }
void pushSiteDown(TestGameServer& server, const SiteDown& n) { server.send(kSiteDown, body(n)); }
void pushUpdateGold(TestGameServer& server, const UpdateGold& n) { server.send(kUpdateGold, body(n)); }
void pushKick(TestGameServer& server, const Kick& n) { server.send(kKick, body(n)); }
void pushStatusChange(TestGameServer& server, std::uint8_t pos, std::uint8_t status) {
    server.send(kStatusChange, statusChangeBody(pos, status));
}
void pushSysLeave(TestGameServer& server) { server.send(kSysLeave, sysLeaveBody()); }

// Code 0 means accepted, yet the code is still written after the result byte. The text goes out
// with code 6 alone and is dropped for other codes.
Bytes readyReplyBody(std::uint32_t code, const std::string& text) {
    BodyWriter w;
    w.u8(code == 0 ? 1 : 0).u32(code);
    if (code == 6) w.cString(text);
    return w.take();
}

// Acceptance is an absent refusal, not a zero one: nullopt gives the single byte 1, while a
// refusal holding 0 still gives result 0 and a four-byte code.
Bytes resultReplyBody(std::optional<std::uint32_t> refusal) {
    if (!refusal) return BodyWriter().u8(1).take();
    return BodyWriter().u8(0).u32(*refusal).take();
}

// Kept apart from resultReplyBody because the refusal code is one byte here, not four.
Bytes kickReplyBody(std::optional<std::uint8_t> refusal) {
    if (!refusal) return BodyWriter().u8(1).take();
    return BodyWriter().u8(0).u8(*refusal).take();
}

// All four fields are written whatever the result, so a refused reward still carries gold and
// seconds.
Bytes rewardReplyBody(std::uint8_t result, std::int32_t gold, std::int32_t seconds, std::uint8_t isfinish) {
    return BodyWriter().u8(result).i32(gold).i32(seconds).u8(isfinish).take();
}

// The bodies are built now, so changing r afterwards does not alter the answers.
void installReplies(TestGameServer& server, const Replies& r) {
    server.reply(kReqReady, kReadyReply, readyReplyBody(r.readyCode, r.readyText));
    server.reply(kReqLook, kLookReply, resultReplyBody(r.lookRefusal));
    server.reply(kReqCompare, kCompareReply, resultReplyBody(r.compareRefusal));
    server.reply(kReqAddScore, kAddScoreReply, resultReplyBody(r.addScoreRefusal));
    // This reply has no room for a code; a refusal is just the byte 0.
    server.reply(kReqAllIn, kAllInReply, BodyWriter().u8(r.allInRefused ? 0 : 1).take());
    server.reply(kReqLeaveChair, kLeaveChairReply);
    server.reply(kReqLeaveRoom, kLeaveRoomReply);
    server.reply(kReqKick, kKickReply, kickReplyBody(r.kickRefusal));
    server.reply(kReqReward, kRewardReply, rewardReplyBody(r.rewardResult, r.rewardGold, r.rewardSeconds, r.rewardFinish));
    // Copied out because the handler runs later, when the caller's Replies may be gone.
    const std::int32_t gold = r.expressionGold;
    server.onRequest(kReqPayExpression, [gold](TestGameServer& s, const TestGameServer::Request& request) {
        const Bytes& b = request.body;
        // Two uids of four bytes plus index and count make 10; a shorter request gets no notice,
        // and extra bytes are ignored.
        if (b.size() < 10) return;
        // The sender and target uids are echoed from the request unchecked; only the gold comes
        // from the script.
        s.send(kPayExpressionNotice, body(PayExpression{i32At(b, 0), i32At(b, 4), b[8], b[9], gold}));
    });
}

}  // namespace test_support::table_script
