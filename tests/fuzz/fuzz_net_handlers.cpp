// Every handler the connection object registers, with the real handlers, through the real
// receive path: the input is a run of frames, each naming a message id of the registered
// tables and carrying a body; the frames are packed as the server packs them, fed to `Net`
// and dispatched, then the clock runs on so that queued notices, delayed callbacks and scene
// changes happen. `game`, `Net`, the cached lists, the director and the writable folder start
// afresh for every input, as the test fixtures make them.
//
// Input: byte 0 the starting state (bit 0 a logged-in player, bit 1 a running main layer,
// bit 2 the hold-back window, bit 3 a compare animation, bits 4-5 the scene), then frames of
// [u8 handler][u8 key][u16 body length, little-endian][body].
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "MainLayer.h"
#include "game.h"
#include "net/Frame.h"
#include "net/Net.h"
#include "utils/CachedLists.h"

namespace {

// The registered ids, in order: the input picks among them.
std::vector<int> handlerIds() {
    std::vector<int> ids;
    for (const auto& [id, unused] : Net.MsgFun) ids.push_back(id);
    for (const auto& [id, unused] : Net.MsgRoomFun) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

void freshState(std::uint8_t flags) {
    fuzz::logEveryLevel();
    fuzz::freshWritableFolder();
    resetGame();
    utils::resetCachedLists();
    Net.reset();
    Net.create();
    Net.hooks.login = [] {};
    // A reconnection goes to a port nobody listens on, as the fixtures point it at their server.
    game.serverHosts.LOGIN_URL = "127.0.0.1";
    PORT = 1;
    if (flags & 1) {
        game.uid = 1001;
        game.player = {{"uid", 1001}, {"vm", 5000}, {"pos", 0}, {"nickname", "me"}, {"wonCount", 0}, {"lostCount", 0}};
    }
    if (flags & 2) game.curLayer = std::make_shared<MainLayer>();
    game.enterPlayingRoomSecond = (flags & 4) ? 2 : -1;
    game.inAnimal = (flags & 8) != 0;
    if (const int scene = (flags >> 4) & 3; scene < 3) game.currentScene = scene;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    engine::FakeClock& clock = fuzz::freshDirector();
    freshState(data[0]);
    static const std::vector<int> ids = handlerIds();
    fuzz::check(ids == handlerIds());  // every input sees the same tables

    Bytes stream;
    for (std::size_t at = 1; at + 4 <= size;) {
        const int id = ids[data[at] % ids.size()];
        const std::uint8_t key = data[at + 1];
        const std::size_t length = std::min<std::size_t>(data[at + 2] | data[at + 3] << 8, size - at - 4);
        at += 4;
        frame::packInto(stream, id, std::span(data + at, length), key);
        at += length;
    }
    Net.onSocketData_(stream);
    clock.advance(3.0);  // queue ticks, delayed callbacks, scene changes
    Net.reset();
    PORT = 9001;
    game.curLayer = nullptr;
    engine::Director::instance().reset();
    return 0;
}
