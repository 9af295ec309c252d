#pragma once
// The card table and the hundred-player table share two request ids: leave room (7) and leave
// chair (18). Installed after the scripts of both tables, the router answers each with the
// script of the table the sending connection is at: a table entry (6) or change (9) puts it at
// the card table, a request only the hundred-player table knows puts it there. A connection at
// neither (still in the lobby) gets the card table's answer.
//
//   table_script::installReplies(server);
//   auto card = table_router::take(server);
//   bankerroom_script::installReplies(server, ledger);
//   auto hundred = table_router::take(server);
//   auto router = table_router::install(server, card, hundred);

#include <cstdint>
#include <map>
#include <memory>

#include "sim/TestGameServer.h"

namespace test_support::table_router {

enum class Table { Lobby, Card, Hundred };

// The responders a table's script installed for the shared ids.
struct Responders {
    TestGameServer::Responder leaveRoom;
    TestGameServer::Responder leaveChair;
};
Responders take(const TestGameServer& server);

struct State {
    std::map<int, Table> at;  // by connection
    Table tableOf(int connection) const;
};

std::shared_ptr<State> install(TestGameServer& server, Responders card, Responders hundred);

}  // namespace test_support::table_router
