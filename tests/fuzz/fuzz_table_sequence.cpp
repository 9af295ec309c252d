// Random sequences of card-table notices and replies through the connection object into a
// built card table with the own player and two others seated: nothing crashes, nothing reads
// outside a body, and no seat ever shows negative gold or a stake below zero.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "engine/Director.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hall/SceneHall.h"
#include "libs/QXByteArray.h"
#include "net/Net.h"
#include "table/LayerTable.h"
#include "table/SceneTable.h"
#include "utils/PlayerValues.h"

namespace {

// Hand notices, seat notices, chat, expressions and the replies of the own requests.
constexpr int kIds[] = {769, 770, 771, 773, 774, 775, 801, 610, 776, 784, 786, 788, 803, 804, 273,
                        24577, 24579, 24580, 24584, 24727, 24594, 24585};

void checkSeats(LayerTable& t) {
    for (int location = 1; location <= LayerTable::kSeats; ++location) {
        const nlohmann::json* record = t.seat(location);
        if (!record || !record->is_object()) continue;
        fuzz::check(utils::wholeField(*record, "vm").value_or(0) >= 0);
        fuzz::check(utils::wholeField(*record, "gamingVm").value_or(0) >= 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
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
    display::resetScenes();
    SceneTable::registerModule();
    SceneHall::registerModule();
    game.uid = 10001;
    game.player = {{"uid", 10001}, {"vm", 100'000}, {"nickname", "me"}};
    game.rooms[1] = {{"tableLevel", 1}, {"guo_di", 100}, {"vmSteps", {50, 100, 200, 300, 500}},
                     {"minRound", 2}, {"maxRound", 19}, {"lowerLimit", 1000}, {"upperLimit", 500000}};
    game.tableLevel = 1;
    game.myRoomPos = data[1] % 5;
    nlohmann::json users = nlohmann::json::array();
    for (int seat = 0; seat < 5; ++seat) {
        if (seat != game.myRoomPos && !(data[1] & (8 << seat))) continue;
        const std::int64_t uid = seat == game.myRoomPos ? 10001 : 100 + seat;
        users.push_back({{"uid", uid}, {"pos", seat}, {"gameState", 0}, {"vm", 5000}, {"nickname", "n"}});
    }
    game.roomUsers = users;
    game.currentScene = 2;
    display::switchScene(display::kSceneTable);
    engine::Director::instance().frame();
    auto* table = dynamic_cast<LayerTable*>(game.curLayer.get());
    fuzz::check(table != nullptr);

    // Each frame: a message id chosen by a byte, a body up to the next 0xFF, then some time.
    std::size_t at = 2;
    while (at < size) {
        const std::uint8_t pick = data[at++];
        const int id = kIds[pick % std::size(kIds)];
        std::size_t stop = at;
        while (stop < size && data[stop] != 0xFF) ++stop;
        Net.MsgHandle(id, QXByteArray(Bytes(data + at, data + stop)));
        at = stop + 1;
        clock.advance((pick >> 5) * 0.25);
        engine::Director::instance().frame();
        if (auto* live = dynamic_cast<LayerTable*>(game.curLayer.get())) checkSeats(*live);
    }
    clock.advance(4);
    engine::Director::instance().frame();
    if (auto* live = dynamic_cast<LayerTable*>(game.curLayer.get())) checkSeats(*live);
    engine::Director::instance().reset();
    resetGame();
    return 0;
}
