/*
 * Sends the three requests of a slot-machine round and hands each reply to its callback as a json
 * record. Begin, swap and end have a slot each, so one waiting reply does not disturb another
 * kind. A reply starts with a result byte: 1 means the record follows, and any other value is
 * itself the code whose text is toasted. The player's stored gold is not touched here; the end
 * record only carries the new amount.
 */
#include "net/NetPullba.h"

#include <utility>

#include "Constants.h"
#include "net/ErrorText.h"
#include "net/NET_CONFIG.h"
#include "net/FeatureHelpers.h"
#include "net/Net.h"
#include "net/RequestBody.h"
#include "utils/Format.h"

using nlohmann::json;

namespace {

json cardValue(int card) { return json::array({utils::getCardValue(card), utils::getCardColor(card)}); }

// A type without a client counterpart becomes json null, so the cardtype key is there in either
// case.
json clientType(int type) {
    auto client = Constants::clientCardType(type);
    return client ? json(*client) : json();
}

}  // namespace

// --- requests ---------------------------------------------------------------------------------

bool NetPullba::reqPullbaBegin(PullbaCallback callback, std::int64_t stake) {
    RequestBody body;
    body.i32(stake);
    // Checked before the slot is set, so a stake that does not fit leaves an earlier begin still
    // waiting for its reply.
    if (net::refusedBeforeSending(NET_CONFIG::MSG_REQ_LOTTERY_BEGIN, body)) return false;
    pullbaBeginCb = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_LOTTERY_BEGIN, body);
    return true;
}

bool NetPullba::reqPullbaSwap(PullbaCallback callback, std::int64_t index) {
    RequestBody body;
    // Only the byte range is checked, not whether such a card exists: 200 is sent, 256 is refused.
    body.u8(index);
    if (net::refusedBeforeSending(NET_CONFIG::MSG_REQ_LOTTERY_SWAP, body)) return false;
    pullbaSwapCb = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_LOTTERY_SWAP, body);
    return true;
}

void NetPullba::reqPullbaEnd(PullbaCallback callback) {
    pullbaEndCb = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_LOTTERY_END);
}

// --- replies ----------------------------------------------------------------------------------

void NetPullba::respPullbaBegin(QXByteArray& reader) {
    const int result = reader.readUByte();
    json record = json::object();
    if (result == 1) {
        // The two arrays run in step: entry i of values is the decoded form of entry i of cards.
        json cards = json::array();
        json values = json::array();
        for (int i = 0; i < 3; ++i) {
            const int card = reader.readUByte();
            cards.push_back(card);
            values.push_back(cardValue(card));
        }
        const int color = reader.readUByte();
        const int type = reader.readUByte();
        const std::int32_t winVm = reader.readInt();
        // Each inner pair starts with a string, which makes nlohmann build an object and not an
        // array. The one colour byte is stored under two keys.
        record = {{"cards", cards},   {"cardvaule", values}, {"color", color},    {"slotLuckColor", color},
                  {"type", type},     {"cardtype", clientType(type)},          {"winVm", winVm}};
    } else {
        showErrorToast(ERROR_MSG, result, BEGIN_FAILED_TEXT);
    }
    // Runs after a refusal too, with the record still an empty object, so callbacks must look at
    // the result before reading fields.
    if (auto callback = net::takeSlot(pullbaBeginCb)) callback(result, record);
}

void NetPullba::respPullbaSwap(QXByteArray& reader) {
    const int result = reader.readUByte();
    if (result != 1) {
        showErrorToast(ERROR_MSG, result, SWAP_FAILED_TEXT);
        // The slot machine gives its controls back on a refusal.
        if (auto callback = net::takeSlot(pullbaSwapCb)) callback(result, json::object());
        return;
    }
    const int card = reader.readUByte();
    const int index = reader.readUByte();
    const int type = reader.readUByte();
    const std::int32_t winVm = reader.readInt();
    const json record = {{"card", card}, {"value", cardValue(card)}, {"index", index},
                         {"type", type}, {"cardtype", clientType(type)}, {"winVm", winVm}};
    if (auto callback = net::takeSlot(pullbaSwapCb)) callback(result, record);
}

void NetPullba::respPullbaEnd(QXByteArray& reader) {
    const int result = reader.readUByte();
    if (result != 1) {
        // Taking the callback and dropping it empties the slot, so a later end reply cannot run a
        // callback left over from this one.
        net::takeSlot(pullbaEndCb);
        showErrorToast(ERROR_MSG, result, END_FAILED_TEXT);
        return;
    }
    const int type = reader.readUByte();
    const std::int32_t winVm = reader.readInt();
    // The balance is 64 bits wide while winVm is 32, so the two reads cannot be swapped.
    const auto gold = static_cast<std::int64_t>(reader.readInt64());
    const json record = {{"cardType", type}, {"winVm", winVm}, {"vm", gold}};
    if (auto callback = net::takeSlot(pullbaEndCb)) callback(result, record);
}

// ---------------------------------------------------------------------------------------------

void NetPullba::initPullbaMsgFun() {
    // Starts with no callback waiting; the handlers registered below then take the three replies.
    pullbaBeginCb = nullptr;
    pullbaSwapCb = nullptr;
    pullbaEndCb = nullptr;

    NetConnection& net = ::Net;
    net.addMsgFun(NET_CONFIG::MSG_RESP_LOTTERY_BEGIN, [this](QXByteArray& r) { respPullbaBegin(r); });
    net.addMsgFun(NET_CONFIG::MSG_RESP_LOTTERY_SWAP, [this](QXByteArray& r) { respPullbaSwap(r); });
    net.addMsgFun(NET_CONFIG::MSG_RESP_LOTTERY_END, [this](QXByteArray& r) { respPullbaEnd(r); });
}
