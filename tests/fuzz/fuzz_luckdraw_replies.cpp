// The lucky wheel's readers against arbitrary bodies: the free/gold draw reply and the diamond
// draw reply (read for the prize and applied to the player record), the winners list and the
// own win records. None may throw; a prize that is read lies on the wheel and has a record, a
// diamond draw reads exactly ten ids, the winners panel holds at most three rows whose names
// fit their 7 width units, and "-1" is told apart from every other body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "entertainment/LayerLuckdraw.h"
#include "entertainment/LayerLuckdrawRecord.h"
#include "game.h"
#include "utils/PlayerValues.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Width as the short names count it: 1 for a one-byte character, 2 for a longer one.
int width(const std::string& text) {
    int w = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) w += c < 0x80 ? 1 : 2;
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = false;
    if (!ready) {
        ready = true;
        resetGame();
        utils::valueHooks().updateUserGold = [] {};
        game.drawVersion = 2;
        for (int id = 13; id <= 23; ++id)  // 24 has no record
            game.drawConfig[std::to_string(id)] = {{"id", id}, {"type", 1 + id % 5}, {"value", id * 100}};
    }
    const std::string body(reinterpret_cast<const char*>(data), size);
    const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);

    if (const auto id = LayerLuckdraw::wonPrize(reply)) {
        check(*id >= 13 && *id <= 23);
    }
    if (const auto ids = LayerLuckdraw::tenPrizes(reply)) {
        check(ids->size() == 10);
        check(ids->front() >= 13 && ids->front() <= 23);
    }
    if (reply.is_object()) {
        game.player = {{"vm", 100}, {"rm", 10}, {"ticket", 1}};
        utils::updateUserInfo(reply);
        check(game.player["vm"].is_number_integer());
        check(game.player["ticket"].is_number_integer());
        utils::bullwellUpdateMyInfo(reply);
        check(game.player["vm"].is_number_integer());
        check(game.player["rm"].is_number_integer());
    }

    nlohmann::json decoded;
    const auto kind = LayerLuckdraw::readWinners(body, decoded);
    check((kind == LayerLuckdraw::WinnersBody::Unchanged) == (body == "-1"));
    if (kind == LayerLuckdraw::WinnersBody::Unreadable) check(decoded.is_null());
    if (kind == LayerLuckdraw::WinnersBody::Decoded) {
        const auto rows = LayerLuckdraw::winnerRows(decoded);
        check(rows.size() <= LayerLuckdraw::kWinnerRows);
        for (const auto& row : rows) {
            check(row.uid >= 0);
            check(width(row.nickname) <= 7);
            check(!row.wingold.empty());
        }
    }

    const LayerLuckdrawRecord::Records records = LayerLuckdrawRecord::readRecords(body);
    check(records.none == (body == "-1"));
    if (records.none) check(records.rows.empty());
    for (const auto& row : records.rows) check(row.award.empty() || row.award.rfind("使用", 0) == 0);
    return 0;
}
