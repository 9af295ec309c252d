// The reader of the lottery's bet reply against arbitrary bodies: it either takes the whole
// reply or raises the reader's short-body error, never reads outside the body, and a body it
// cannot read to its end changes nothing (neither the gold nor the own stake count) and
// calls back nobody. A whole reply calls the waiting callback once with its result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game.h"
#include "libs/QXByteArray.h"
#include "net/Net.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = false;
    if (!ready) {
        ready = true;
        resetGame();
        Net.reset();
        Net.hooks.showToast = [](const std::string&) {};
    }
    game.player = {{"vm", 7}};
    game.lottery = {{"mybet", 3}};
    int calls = 0, heard = -1;
    Net.lotteryBetCb = [&](int result) {
        ++calls;
        heard = result;
    };

    const Bytes body(data, data + size);
    QXByteArray reader{Bytes(body)};
    bool whole = true;
    try {
        Net.betLotteryResp(reader);
    } catch (const QXReadError&) {
        whole = false;
    }
    check(reader.getPos() <= body.size());
    if (!whole) {
        check(calls == 0);
        check(game.player["vm"] == 7);
        check(game.lottery["mybet"] == 3);
        Net.lotteryBetCb = nullptr;
        return 0;
    }
    check(calls == 1);
    check(!Net.lotteryBetCb);
    check(heard == body[0]);
    check(game.lottery["mybet"] == (body[0] == 1 ? 4 : 3));
    return 0;
}
