#include "sim/scripts/TableRouter.h"

#include <utility>

#include "net/NET_BANKERROOM_CONFIG.h"
#include "net/NET_CONFIG.h"
#include "sim/scripts/RoomScript.h"

namespace test_support::table_router {
namespace {

constexpr std::int32_t kHundredLevel = 6;
constexpr std::uint16_t kLeaveRoom = NET_CONFIG::MSG_REQ_LEAVE_ROOM;
constexpr std::uint16_t kLeaveChair = NET_CONFIG::MSG_REQ_LEAVE_CHAIR;

// Requests that only the hundred-player table sends.
constexpr std::uint16_t kHundredOnly[] = {
    NET_BANKERROOM_CONFIG::MSG_REQ_XZ,          NET_BANKERROOM_CONFIG::MSG_REQ_GET_BANKER,
    NET_BANKERROOM_CONFIG::MSG_REQ_CANCEL_BANKER, NET_BANKERROOM_CONFIG::MSG_REQ_APPLYSIT_UP,
    NET_BANKERROOM_CONFIG::MSG_REQ_GAME_OFFSITPLAYER, NET_BANKERROOM_CONFIG::MSG_RESP_GAME_CHATINFO_UP,
};

// Runs what was installed for the id, after noting where the connection now is.
void wrap(TestGameServer& server, std::uint16_t id, std::weak_ptr<State> weak, Table table) {
    TestGameServer::Responder inner = server.responder(id);
    server.onRequest(id, [weak, table, inner](TestGameServer& s, const TestGameServer::Request& q) {
        if (auto st = weak.lock()) st->at[q.connection] = table;
        if (inner) inner(s, q);
    });
}

}  // namespace

Responders take(const TestGameServer& server) { return {server.responder(kLeaveRoom), server.responder(kLeaveChair)}; }

Table State::tableOf(int connection) const {
    auto it = at.find(connection);
    return it == at.end() ? Table::Lobby : it->second;
}

std::shared_ptr<State> install(TestGameServer& server, Responders card, Responders hundred) {
    auto state = std::make_shared<State>();
    std::weak_ptr<State> weak = state;
    {
        // An entry at the hundred-player level goes to that table, any other to a card table.
        TestGameServer::Responder inner = server.responder(NET_CONFIG::MSG_REQ_ENTER_ROOM);
        server.onRequest(NET_CONFIG::MSG_REQ_ENTER_ROOM, [weak, inner](TestGameServer& s, const TestGameServer::Request& q) {
            const auto request = room_script::parseEnterRequest(q.body);
            const bool hundred = request && request->level == kHundredLevel;
            if (auto st = weak.lock()) st->at[q.connection] = hundred ? Table::Hundred : Table::Card;
            if (inner) inner(s, q);
        });
    }
    wrap(server, NET_CONFIG::MSG_REQ_CHANGE_TABLE, weak, Table::Card);
    for (std::uint16_t id : kHundredOnly) wrap(server, id, weak, Table::Hundred);

    auto route = [weak](TestGameServer::Responder Responders::*which, Responders card, Responders hundred) {
        return [weak, which, card = std::move(card), hundred = std::move(hundred)](TestGameServer& s,
                                                                                  const TestGameServer::Request& q) {
            auto st = weak.lock();
            if (!st) return;
            const Table table = st->tableOf(q.connection);
            const TestGameServer::Responder& answer = table == Table::Hundred ? hundred.*which : card.*which;
            // Leaving a card table ends the stay there; the hundred-player table may refuse a
            // leave (a bet standing), so its stay lasts until the next table entry.
            if (which == &Responders::leaveRoom && table != Table::Hundred) st->at[q.connection] = Table::Lobby;
            if (answer) answer(s, q);
        };
    };
    server.onRequest(kLeaveRoom, route(&Responders::leaveRoom, card, hundred));
    server.onRequest(kLeaveChair, route(&Responders::leaveChair, card, hundred));
    return state;
}

}  // namespace test_support::table_router
