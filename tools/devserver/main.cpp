// The local development server: the simulated game server with its scripted replies, for
// playing the desktop build. One thread; polls its sockets with a short sleep between rounds.
//
//   devserver [--host 127.0.0.1] [--port 9001]
//
// Ctrl-C (or SIGTERM) stops it.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <thread>

#include "net/NET_BANKERROOM_CONFIG.h"
#include "net/NET_CONFIG.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/BankScript.h"
#include "sim/scripts/BankerroomScript.h"
#include "sim/scripts/FriendScript.h"
#include "sim/scripts/GiftScript.h"
#include "sim/scripts/LoginScript.h"
#include "sim/scripts/MailScript.h"
#include "sim/scripts/NoticeScript.h"
#include "sim/scripts/PrivateScript.h"
#include "sim/scripts/PullbaScript.h"
#include "sim/scripts/RoomScript.h"
#include "sim/scripts/TaskScript.h"
#include "sim/scripts/UserDetailScript.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

constexpr auto kPollPause = std::chrono::milliseconds(5);
constexpr const char* kUsage = "usage: devserver [--host ADDRESS] [--port PORT]\n";

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    int port = 9001;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--host" || arg == "--port") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--host") {
                host = value;
            } else {
                try {
                    port = std::stoi(value);
                } catch (const std::exception&) {
                    port = -1;
                }
                if (port <= 0 || port > 65535) {
                    std::fprintf(stderr, "devserver: --port needs a number from 1 to 65535\n%s", kUsage);
                    return 2;
                }
            }
        } else {
            std::fprintf(stderr, "devserver: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        }
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    try {
        test_support::TestGameServer server(host, port);
        auto accounts = test_support::login_script::installReplies(server);  // the script lives as long as this
        auto tables = test_support::room_script::installReplies(server);
        // The hall services, friends, gifts, bank, private tables, slot machine and the
        // hundred-player table answer as their test scripts do.
        namespace ts = test_support;
        auto mail = ts::mail_script::installReplies(server);
        auto wealth = ts::notice_script::installReplies(server);
        auto players = ts::user_detail_script::installReplies(server);
        auto tasks = ts::task_script::installReplies(server);
        auto friends = ts::friend_script::installReplies(server);
        auto gifts = ts::gift_script::installReplies(server);
        auto bank = ts::bank_script::installReplies(server);
        auto privateTables = ts::private_script::installReplies(server);
        auto slotMachine = ts::pullba_script::installReplies(server);
        auto hundredTable = ts::bankerroom_script::installReplies(server);
        std::printf("devserver: listening on %s:%d (Ctrl-C stops it)\n", host.c_str(), server.port());
        std::fflush(stdout);

        int clients = 0;
        while (!stopRequested) {
            server.poll();
            if (server.connectionsAccepted() != clients) {
                clients = server.connectionsAccepted();
                std::printf("devserver: client %d connected\n", clients);
            }
            for (const auto& r : server.requests()) {
                if (r.id == NET_CONFIG::MSG_REQ_HEARTBEAT) continue;
                std::string_view name = NET_CONFIG::nameOf(r.id);
                if (name.empty()) name = NET_BANKERROOM_CONFIG::nameOf(r.id);
                std::printf("devserver: client %d sent %u (%.*s), %zu bytes\n", r.connection, r.id,
                            static_cast<int>(name.size()), name.data(), r.body.size());
            }
            server.clearRequests();  // a long session keeps nothing it has printed
            std::fflush(stdout);
            std::this_thread::sleep_for(kPollPause);
        }
        std::printf("devserver: stopped\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "devserver: %s\n", e.what());
        return 1;
    }
    return 0;
}
