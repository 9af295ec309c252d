// Any bodies of the slot machine's three replies through the connection object into a live
// slot machine, between presses of its buttons, and any broadcast record made of the input on
// its ticker: nothing crashes, nothing reads outside a body, and the machine stays consistent
// (Start or Collect shown, never both; 0 to 3 swaps left; a play open only while `pullBa` is 1).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "MainLayer.h"
#include "engine/Director.h"
#include "entertainment/LayerPullBa.h"
#include "game.h"
#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"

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
    game.player = {{"uid", 10001}, {"vm", static_cast<std::int64_t>(data[0]) * 10'000}};
    game.setting = {{"enableBgMusic", false}};
    auto scene = engine::Director::instance().runningScene();
    auto lobby = std::make_shared<MainLayer>();
    scene->addChild(lobby);
    game.curLayer = lobby;
    game.tipLayer = engine::Layer::create();
    scene->addChild(game.tipLayer, 100);
    auto machine = LayerPullBa::create();
    game.tipLayer->addChild(machine, 99, LayerPullBa::TAG_SLOT_MACHINE);
    engine::Director::instance().frame();

    static const int ids[] = {NET_CONFIG::MSG_RESP_LOTTERY_BEGIN, NET_CONFIG::MSG_RESP_LOTTERY_SWAP,
                              NET_CONFIG::MSG_RESP_LOTTERY_END};
    // Chunks up to the next 0xFF: a lead byte picks a press and what follows, the rest is a
    // reply body or the text of a broadcast.
    std::size_t at = 1;
    while (at < size) {
        const std::uint8_t lead = data[at++];
        std::size_t stop = at;
        while (stop < size && data[stop] != 0xFF) ++stop;
        const Bytes body(data + at, data + stop);
        switch (lead & 7) {
            case 0: machine->onStart(); break;
            case 1: machine->replaceReq((lead >> 3) % 5); break;
            case 2: machine->endReq((lead & 8) != 0); break;
            case 3: machine->onStakeUp(); break;
            case 4: {
                nlohmann::json record = {{"type", lead >> 3}, {"msg", std::string(body.begin(), body.end())}};
                if (lead & 8) record["colorInt"] = body.size() * 977u;
                if (lead & 16) record["displaytime"] = lead >> 5;
                if (lead & 32) record["nickname"] = std::string(body.rbegin(), body.rend());
                machine->pullBaBroad->update(record);
                break;
            }
            default: Net.MsgHandle(ids[(lead >> 3) % 3], QXByteArray(body)); break;
        }
        clock.advance(0.05 * static_cast<double>(lead >> 4));
        fuzz::check(machine->startBtn->isVisible() != machine->endBtn->isVisible());
        fuzz::check(machine->replaceTime >= 0 && machine->replaceTime <= 3);
        fuzz::check(game.pullBa == 1 || !machine->endBtn->isVisible());
        at = stop + 1;
    }
    clock.advance(15);
    machine->exitLayer();
    fuzz::check(game.pullBa == 0);
    engine::Director::instance().reset();
    resetGame();
    return 0;
}
