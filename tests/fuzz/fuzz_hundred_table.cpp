// Any body of the hundred-player table's id block through the connection object into a live
// table layer, with its popups open or not: nothing crashes, nothing reads outside the body,
// and the layer keeps a sane state (round state 0..5, or the unknown state that closes betting;
// chips only in the four areas).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "engine/Director.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hall/SceneHall.h"
#include "hundredTable/HundredBets.h"
#include "hundredTable/LayerHundredTable.h"
#include "hundredTable/SceneHundredTable.h"
#include "libs/QXByteArray.h"
#include "net/NET_BANKERROOM_CONFIG.h"
#include "net/Net.h"

namespace {

std::vector<int> serverIds() {
    std::vector<int> ids;
    for (const auto& m : NET_BANKERROOM_CONFIG::messages())
        if (m.direction != NET_BANKERROOM_CONFIG::Direction::Client) ids.push_back(m.id);
    return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static const std::vector<int> ids = serverIds();
    static bool ready = false;
    if (!ready) {
        ready = true;
        fuzz::freshWritableFolder();
        Net.reset();
        Net.initMsgFun();
        Net.hooks.showToast = [](const std::string&) {};
    }
    engine::FakeClock& clock = fuzz::freshDirector();
    resetGame();
    HundredBets::resetChipsData();
    display::resetScenes();
    SceneHundredTable::registerModule();
    SceneHall::registerModule();
    game.uid = 10001;
    game.player = {{"uid", 10001}, {"vm", 1'000'000}, {"isGuest", (data[1] & 1) != 0}};
    display::switchScene(display::kSceneHundredTable);
    engine::Director::instance().frame();
    auto* table = dynamic_cast<LayerHundredTable*>(game.curLayer.get());
    fuzz::check(table != nullptr);
    if (data[1] & 2) table->openChat();
    if (data[1] & 4) table->openBankerList();
    if (data[1] & 8) table->openChart();
    if (data[1] & 16) table->toggleOffsitPlayers();

    // Several frames of one input: each a message id chosen by a byte and a body up to the next 0xFF.
    std::size_t at = 2;
    const std::uint8_t* end = data + size;
    while (at < size) {
        const int id = ids[data[at++] % ids.size()];
        std::size_t stop = at;
        while (stop < size && data[stop] != 0xFF) ++stop;
        Net.MsgHandle(id, QXByteArray(Bytes(data + at, data + stop)));
        at = stop + 1;
        (void)end;
    }
    // Long enough for a deal, a reveal with both settlement phases and the popups' waits.
    for (int second = 0; second < 10; ++second) clock.advance(1.0);
    engine::Director::instance().frame();
    if (auto* live = dynamic_cast<LayerHundredTable*>(game.curLayer.get())) {
        fuzz::check((live->gameStatus >= 0 && live->gameStatus <= 5) ||
                    live->gameStatus == LayerHundredTable::kUnknownState);
        std::size_t chips = 0;
        for (const auto& area : live->rectChip_) chips += area.size();
        fuzz::check(chips <= 200'000);
    }
    engine::Director::instance().reset();
    resetGame();  // the layer goes while Net, whose listeners it drops, still lives
    return 0;
}
