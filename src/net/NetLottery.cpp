// The bet of the table's card-type lottery (members of NetTable, see NetTable.h).
#include <string>

#include "engine/CheckedMath.h"

#include "game.h"
#include "libs/QXByteArray.h"
#include "net/ErrorText.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "net/RequestBody.h"
#include "utils/PlayerValues.h"

// Places a lottery bet and applies the reply to the shared `game` state. The request keeps its
// callback in `lotteryBetCb`, a single slot that a later bet overwrites. The reply updates gold
// and the bet count or shows the refusal text, and then hands the result byte to the callback.
void NetTable::betLotteryReq(int type, LotteryBetCallback callback) {
    lotteryBetCb = std::move(callback);
    Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_LOTTERY_BET, RequestBody().u8(type));
}

void NetTable::betLotteryResp(QXByteArray& reader) {
    const int result = reader.readUByte();
    if (result == 1) {
        const std::int64_t gold = reader.readInt64();
        if (!game.player.is_object()) game.player = nlohmann::json::object();
        game.player["vm"] = gold;
        if (!game.lottery.is_object()) game.lottery = nlohmann::json::object();
        game.lottery["mybet"] = engine::saturatingAdd<std::int64_t>(utils::wholeField(game.lottery, "mybet").value_or(0), 1);
    } else {
        const std::uint32_t code = reader.readUInt();
        const auto text = ERROR_LOTTERY.find(static_cast<std::int64_t>(code));
        Net.hooks.showToast(text ? std::string(*text) : std::string("下注失败, 请重试"));
    }
    // The slot is emptied before the call, so a callback that bets again can store a new one.
    LotteryBetCallback callback = std::move(lotteryBetCb);
    lotteryBetCb = nullptr;
    if (callback) callback(result);
}
