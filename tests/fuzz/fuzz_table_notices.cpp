// The card-table notice handlers against arbitrary bodies: every parser either gives a record
// or raises the reader's short-body error, never reads outside the body, and a body it refuses
// changes nothing in `game`; the handlers then run the body through the connection object
// (round-controller calls go to recorders) with a seat list present or not and with the
// hold-back window open or closed, and the replies of the card-table requests the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "MainLayer.h"
#include "engine/Director.h"
#include "game.h"
#include "libs/QXByteArray.h"
#include "net/Net.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

using Parser = NetTable::Record (*)(QXByteArray&);

NetTable::Record readKickOrNull(QXByteArray& r) { return NetTable::readKick(r).value_or(nullptr); }

constexpr Parser kParsers[] = {
    NetTable::readGameStart,  NetTable::readGameEnd, NetTable::readAddScore,   NetTable::readGiveUp,
    NetTable::readCompareCard, NetTable::readLookCard, NetTable::readAllIn,    NetTable::readTableChips,
    NetTable::readSiteDown,   NetTable::readUpdateGold, readKickOrNull,         NetTable::readPayExpression,
};
// The notices, then the replies.
constexpr int kIds[] = {769, 770, 771, 773, 774, 775, 801, 610, 784, 804, 803, 273, 776, 788,
                        24577, 24579, 24580, 24584, 24697, 24727, 276};

int handed = 0;

void installRecorders() {
    auto& h = Net.tableHooks;
    auto count = [](MainLayer&, const nlohmann::json& record) {
        check(record.is_object());
        ++handed;
    };
    h.onGameStart = h.onGameEnd = h.onFollowVm = h.onAddVm = h.onGiveUp = h.onCompareCard = h.onSeeCard =
        h.onAllIn = h.notifyChips = h.onReady = h.onEntry = h.onKick = h.onUpdatePlayer = h.onSendExpression = count;
    h.onLeave = [](MainLayer&, const nlohmann::json&, bool) { ++handed; };
    h.reverseOperate = [](MainLayer&) { ++handed; };
    h.updatePlayerNetState = [](MainLayer&, int, bool) { ++handed; };
    h.updateMyInfo = [](std::int64_t, bool) {};
    h.postError = [](const std::string&) {};
    h.reloadScene = [] {};
    h.changeTable = [](std::optional<int>, std::int64_t) {};
    h.showMaintenanceNotice = [](const std::string&) {};
    Net.hooks.showToast = [](const std::string&) {};
    Net.hooks.updatePlayerNetState = [](bool) {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t choice = data[0];
    const std::uint8_t flags = data[1];
    const Bytes body(data + 2, data + size);

    // The parser alone: a record or the short-body error, and nothing read past the end.
    const Parser parse = kParsers[choice % std::size(kParsers)];
    QXByteArray reader{Bytes(body)};
    try {
        const NetTable::Record record = parse(reader);
        check(record.is_object() || record.is_null());
    } catch (const QXReadError&) {
    }
    check(reader.getPos() <= body.size());

    // The whole path: the handler of a notice id through the dispatcher.
    static bool ready = false;
    static std::shared_ptr<MainLayer> seated;
    if (!ready) {
        ready = true;
        resetGame();
        Net.reset();
        Net.initMsgFun();
        installRecorders();
        seated = std::make_shared<MainLayer>();
        seated->players = nlohmann::json::object();
        game.rooms[2] = {{"gameState", 0}};
        game.rooms[3] = {{"vmSteps", {1, 2, 3, 4, 5}}};
        game.uid = 1001;
        game.player = {{"vm", 1}, {"pos", 2}};
        game.friendState = {{"555", {{"nickname", "n"}, {"vm", 1}}}};
    }
    game.curLayer = (flags & 1) ? seated : nullptr;
    game.tableId = (flags & 2) ? 42 : 0;
    game.tableLevel = 2;
    game.currentScene = (flags & 4) ? 2 : 1;
    game.enterPlayingRoomSecond = (flags & 8) ? 2 : -1;
    game.inAnimal = (flags & 16) != 0;
    game.myRoomPos = flags >> 5;

    const int id = kIds[choice % std::size(kIds)];
    Net.MsgHandle(id, QXByteArray(Bytes(body)));
    Net.checkBuffQue();
    check(Net.recvBuffQue.empty());
    // The retry of a start that met no seats runs, so no timer is left behind.
    engine::Director::instance().scheduler().update(NetTable::kStartRetryDelay + 0.1);
    return 0;
}
