// The local development servers for playing the desktop build: the simulated game server with
// its scripted replies, and the operator's HTTP endpoints on the ports of the development
// endpoint set (9101, 9102, 9103), all over one account ledger. Until the lobby has its room
// list, every login is sent back to a level-1 table where the player sits with three bots that
// play whole hands. One thread polls the game server with a short sleep between rounds;
// the HTTP servers run on threads of their own.
//
//   devserver [--host 127.0.0.1] [--port 9001] [--http-host 127.0.0.1] [--config FILE]
//             [--update DIR] [--force-update]
//
// --update publishes the files below DIR as script version 2 on the update server (port 9104),
// each file a little slow so the loading bar can be watched.
// --config names the remote configuration the operator publishes (default: the packaged one).
// --force-update makes the version check answer a forced full-package update to a newer host
// version, whose installer (a small development package) the content port serves.
// The operator's payment endpoints run on the same ledger. The desktop build sends no money
// order, so the console line "credit <goodsId>" credits that goods to the player last logged
// in, as the payment server does once a payment has gone through.
// Every request is printed; one that nothing answers is printed as "unanswered". Ctrl-C (or
// SIGTERM) stops it.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/NET_BANKERROOM_CONFIG.h"
#include "net/NET_CONFIG.h"
#include "sim/DevServerScripts.h"
#include "sim/Ledger.h"
#include "sim/TestGameServer.h"
#include "sim/TestHttpServer.h"
#include "sim/operator/OperatorHttp.h"
#include "sim/operator/MallScript.h"
#include "sim/operator/MarketScript.h"
#include "sim/operator/OperatorScript.h"
#include "sim/operator/SmsEndpoint.h"
#include "sim/operator/WheelHttp.h"
#include "sim/operator/LobbyHttp.h"
#include "sim/operator/AvatarUpload.h"
#include "sim/scripts/ChatScript.h"
#include "sim/scripts/HornBots.h"
#include "sim/scripts/FriendShowcase.h"
#include "sim/scripts/StartupHttpScript.h"
#include "sim/update/UpdateServer.h"
#include "const.h"

#include <poll.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

constexpr auto kPollPause = std::chrono::milliseconds(5);
constexpr const char* kUsage =
    "usage: devserver [--host ADDRESS] [--port PORT] [--http-host ADDRESS] [--config FILE] [--update DIR]\n"
    "                 [--force-update]\n";
// The host version the forced update of --force-update offers (above any installed one as text).
constexpr const char* kForcedHostVersion = "9.9";
// Within the level-1 room's 1,000 to 200,000 even after the shop's gold goods and the invite
// code, above the slot machine's 40,000 floor.
constexpr std::uint64_t kOpeningGold = 100'000;
// Diamonds enough for a few of the shop's gold goods, so the window shows the exchange.
constexpr std::int64_t kOpeningDiamonds = 200;
// The development invite code and the rows of each rank list.
constexpr const char* kDevInviteCode = "12345678";
constexpr long long kDevInviteGold = 50'000;
constexpr int kDevRankRows = 30;
// The operator's ports of the development endpoint set.
constexpr int kPicturePort = 9101, kServicePort = 9102, kContentPort = 9103;
// The update server the packaged resource index names.
constexpr int kUpdatePort = 9104;
constexpr double kUpdateFileDelay = 0.3;

struct Options {
    std::string host = "127.0.0.1";
    int port = 9001;
    std::string httpHost = "127.0.0.1";
    std::string config = std::string(CLIENT_RES_DIR) + "/config.txt";
    std::string updateDir;
    bool forceUpdate = false;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--force-update") {
            o.forceUpdate = true;
            continue;
        }
        if (i + 1 >= argc || (arg != "--host" && arg != "--port" && arg != "--http-host" && arg != "--config" &&
                              arg != "--update")) {
            std::fprintf(stderr, "devserver: unknown option %s\n%s", argv[i], kUsage);
            return false;
        }
        const std::string value = argv[++i];
        if (arg == "--host") {
            o.host = value;
        } else if (arg == "--http-host") {
            o.httpHost = value;
        } else if (arg == "--config") {
            o.config = value;
        } else if (arg == "--update") {
            o.updateDir = value;
        } else {
            try {
                o.port = std::stoi(value);
            } catch (const std::exception&) {
                o.port = -1;
            }
            if (o.port <= 0 || o.port > 65535) {
                std::fprintf(stderr, "devserver: --port needs a number from 1 to 65535\n%s", kUsage);
                return false;
            }
        }
    }
    return true;
}

nlohmann::json readConfig(const std::string& path) {
    std::ifstream in(path);
    nlohmann::json config = nlohmann::json::parse(in, nullptr, false);
    if (!config.is_object()) throw std::runtime_error("cannot read the configuration " + path);
    return config;
}

// The art set's picture the bots' avatars are served as.
constexpr const char* kBotAvatarPicture = "texture/common/icon_male.png";

// The malls' goods pictures: the configuration names them by their path in the art set; they are
// published as addresses on the picture port, which serves those files, so the client fetches
// them as it would from the operator's picture server.
void publishMallPictures(nlohmann::json& config, test_support::TestHttpServer& pictures, const std::string& host) {
    for (const char* list : {"jiangquan", "svip"}) {
        auto goodsList = config.find(list);
        if (goodsList == config.end() || !goodsList->is_array()) continue;
        for (auto& goods : *goodsList) {
            if (!goods.is_object() || !goods.contains("pic") || !goods["pic"].is_string()) continue;
            const std::string path = goods["pic"].get<std::string>();
            if (path.rfind("http", 0) == 0) continue;
            std::ifstream in(std::string(CLIENT_ART_DIR) + "/" + path, std::ios::binary);
            if (!in) continue;
            const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            const std::string name = path.substr(path.find_last_of('/') + 1);
            pictures.route("GET", "/mall/" + name, test_support::TestHttpReply{200, {}, "image/png", bytes});
            goods["pic"] = "http://" + host + ":" + std::to_string(kPicturePort) + "/mall/" + name;
        }
    }
}

// Seconds since the start, in front of every line about traffic.
// The system broadcasts the content port publishes: an urgent one (type 1) and one that holds
// the queue for three ticks after it is shown, each again every minute.
void publishBroadcasts(test_support::operator_http::Published& p) {
    if (!p.broadcasts.empty()) return;
    p.broadcasts = nlohmann::json::array(
        {{{"content", "欢迎来到云舟777，摇摇乐已开放"}, {"type", 1}, {"RGB", "FFD700"}, {"intervaltime", 60},
          {"displaytime", 0}, {"displaycount", 100}},
         {{"content", "系统公告：每日签到可领金币，转盘免费抽奖，快去大厅看看吧，祝您游戏愉快，好运连连"}, {"type", 3},
          {"RGB", "FF6040"}, {"intervaltime", 60}, {"displaytime", 3}, {"displaycount", 100}}});
    p.broadcastsTs = 2;
}

// A bot's horn every horn_bots::kEvery seconds to the connected client.
void hornTick(test_support::TestGameServer& server, double now, double& last, int& count) {
    if (now - last < test_support::horn_bots::kEvery || !server.hasClient()) return;
    last = now;
    test_support::chat_script::pushBroadcast(server, test_support::horn_bots::horn(count++));
}

double uptime() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string_view nameOf(std::uint16_t id) {
    std::string_view name = NET_CONFIG::nameOf(id);
    return name.empty() ? NET_BANKERROOM_CONFIG::nameOf(id) : name;
}

void printHttp(const char* server, test_support::TestHttpServer& http) {
    for (const auto& r : http.requests()) {
        std::string query;
        for (const auto& [key, value] : r.query) query += (query.empty() ? "?" : "&") + key + "=" + value;
        std::printf("devserver: %8.1f s http %s %s %s%s\n", uptime(), server, r.method.c_str(), r.path.c_str(),
                    query.c_str());
    }
    http.clearRequests();
}

// Console lines typed while the servers run; what is complete is handed to `line`.
void readConsole(std::string& pending, const std::function<void(const std::string&)>& line) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (::poll(&input, 1, 0) > 0 && (input.revents & POLLIN)) {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) return;  // end of input: nothing more to read
        pending.append(buffer, static_cast<std::size_t>(n));
    }
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        line(pending.substr(0, end));
        pending.erase(0, end + 1);
    }
}

void consoleCommand(const std::string& text, test_support::operator_script::State& payments,
                    const test_support::Ledger& ledger, int connection) {
    const std::string command = "credit ";
    if (text.rfind(command, 0) != 0) {
        if (!text.empty()) std::printf("devserver: unknown command (try: credit <goodsId>)\n");
        return;
    }
    const std::string goodsId = text.substr(command.size());
    const std::int32_t uid = ledger.uidOf(connection);
    if (payments.credit(uid, goodsId))
        std::printf("devserver: %8.1f s credited goods %s to uid %d\n", uptime(), goodsId.c_str(), uid);
    else
        std::printf("devserver: no goods %s in the configuration\n", goodsId.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return 2;

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    try {
        namespace ts = test_support;
        // A new player opens with gold the first room takes (the packaged rooms cap it at 200,000),
        // so the window reaches the dealing table from the lobby.
        ts::Account opening = ts::Ledger::defaultOpening();
        opening.gold = kOpeningGold;
        opening.diamonds = kOpeningDiamonds;
        auto ledger = std::make_shared<ts::Ledger>(opening);
        nlohmann::json config = readConfig(options.config);

        ts::TestHttpServer pictures(options.httpHost, kPicturePort);
        publishMallPictures(config, pictures, options.httpHost);
        // The bots' avatars, where the client downloads every avatar from.
        if (!ts::dev_server::publishBotAvatars(pictures, std::string(CLIENT_ART_DIR) + "/" + kBotAvatarPicture))
            std::fprintf(stderr, "devserver: no bot avatar picture %s in the art set\n", kBotAvatarPicture);
        ts::TestHttpServer services(options.httpHost, kServicePort);
        ts::TestHttpServer content(options.httpHost, kContentPort);
        auto operatorSite = ts::operator_http::install({pictures, services, content}, ledger);
        operatorSite->with([&](ts::operator_http::Published& p) { p.config = config; });
        // Channel switches, the version check and the installer, beside the operator's content.
        auto startupSite = ts::startup_http_script::install(content, SIGN_KEY());
        if (options.forceUpdate) {
            startupSite->with([&](ts::startup_http_script::Published& p) {
                p.version = ts::startup_http_script::forcedVersion(kForcedHostVersion, content.url(p.installerPath),
                                                                   p.installer);
            });
        }

        std::unique_ptr<ts::UpdateServer> updates;
        if (!options.updateDir.empty()) {
            updates = std::make_unique<ts::UpdateServer>(options.httpHost, kUpdatePort);
            if (!updates->publishFolder(2, options.updateDir))
                throw std::runtime_error("cannot publish the update folder " + options.updateDir);
            for (const std::string& path : updates->publishedPaths())
                updates->setFault(path, {.delaySeconds = kUpdateFileDelay});
            std::printf("devserver: update server on %s port %d: %zu files of %s as version 2\n",
                        options.httpHost.c_str(), kUpdatePort, updates->publishedPaths().size(),
                        options.updateDir.c_str());
        }
        auto payments = ts::operator_script::install(*operatorSite, {pictures, services, content}, config);
        // The gold market's sell offers, with the fee of the published configuration.
        const nlohmann::json marketTax = config.value("base", nlohmann::json::object()).value("g", nlohmann::json(5));
        auto market = ts::market_script::install(*operatorSite, content,
                                                 {.tax = marketTax.is_number_integer() ? marketTax.get<std::int64_t>() : 5});
        // Bot sellers, so the market has pages to browse and offers to buy.
        for (int i = 0; i < 25; ++i)
            market->addBotOffer(30001 + i % 5, "金币商人" + std::to_string(i % 5 + 1), 100'000 * (i % 10 + 1),
                                std::int64_t{1} + (i * 7) % 60);
        // The ticket mall's exchanges and their records, for the published ticket goods.
        auto mall = ts::mall_script::install(*operatorSite, content, config.value("jiangquan", nlohmann::json::array()));
        // The item mall's VIP cards, each followed by the VIP notice 615 as the game server sends it.
        mall->sellCards(config.value("svip", nlohmann::json::array()), config.value("vip", nlohmann::json::array()));
        // The lucky wheel and the sign-in wheel draw on the ledger, with the packaged prizes and
        // free draws; two bot winners open the winners list.
        auto wheel = ts::wheel_http::installOnLedger(*operatorSite, content, SIGN_KEY(),
                                                     ts::wheel_http::ledgerWheelOf(config, 2026));
        wheel->addWinner(30002, "0", "阿福", 80'000);
        wheel->addWinner(30001, "0", "小美", 150'000);  // newest first
        // The invite code, the three rank lists and the saved login broadcast.
        auto lobbySite = ts::lobby_http::install(*operatorSite, services, content, SIGN_KEY());
        lobbySite->with([](ts::lobby_http::Published& p) {
            p.codes[kDevInviteCode] = kDevInviteGold;
            for (int kind : {1, 2, 4}) p.ranks[kind] = ts::lobby_http::sampleRows(kind, kDevRankRows);
        });
        std::printf("devserver: invite code %s pays %lld gold once per player\n", kDevInviteCode,
                    static_cast<long long>(kDevInviteGold));
        operatorSite->with([](ts::operator_http::Published& p) {
            if (p.notices.empty())
                p.notices = nlohmann::json::array(
                    {{{"title", "欢迎来到云舟777255,200,80"}, {"contents", "每日签到可领金币\n转盘免费抽奖"}},
                     {{"title", "玩家群"}, {"contents", "欢迎加入玩家群button:加入0,20"}}});
        });
        operatorSite->with(publishBroadcasts);
        // The avatar endpoint: uploads answered with a new name, the picture served under it.
        auto avatarUploads = ts::avatar_upload::install(pictures);
        // Customer service answers every message at once; the client's poll fetches the answer.
        operatorSite->with([](ts::operator_http::Published& p) { p.customerServiceAnswer = "客服MM已收到您的留言："; });
        // The friend pages of the friends the game server lists.
        operatorSite->with([](ts::operator_http::Published& p) { p.friends = ts::friend_showcase::pageRecords(); });

        ts::TestGameServer server(options.host, options.port);
        const ts::dev_server::Scripts scripts = ts::dev_server::install(server, ledger, config);
        // The SMS endpoint of the password resets; each code is printed so a person can type it.
        // A logged-out reset's password reaches the login script's account book on this thread.
        auto sms = ts::sms_endpoint::install(services);
        std::mutex resetMutex;
        std::vector<std::pair<std::string, std::string>> resetPasswords;
        sms->onCode = [](const std::string& phone, const std::string& code) {
            std::printf("devserver: SMS code for %s: %s\n", phone.c_str(), code.c_str());
            std::fflush(stdout);
        };
        sms->onPassword = [&](const std::string& phone, const std::string& password) {
            std::lock_guard lock(resetMutex);
            resetPasswords.emplace_back(phone, password);
        };
        scripts.bank->checkCode = [sms](std::int32_t uid, const std::string& code) {
            return sms->takeCodeOfUid(uid, code);
        };
        scripts.bank->onAccountPassword = [accounts = scripts.accounts](std::int32_t uid, const std::string& password) {
            for (const auto& [name, known] : accounts->uids)
                if (static_cast<std::int32_t>(known) == uid) accounts->script.accounts[name] = password;
        };

        std::printf("devserver: operator HTTP on %s ports %d, %d, %d\n", options.httpHost.c_str(), kPicturePort,
                    kServicePort, kContentPort);
        std::printf("devserver: listening on %s:%d (Ctrl-C stops it)\n", options.host.c_str(), server.port());
        std::fflush(stdout);

        uptime();
        int clients = 0;
        std::string console;
        double roundClock = uptime();
        double lastHorn = uptime();
        int horns = 0;
        while (!stopRequested) {
            server.poll();
            const double now = uptime();
            scripts.hundredRounds->advance(now - roundClock);
            roundClock = now;
            for (const auto& table : scripts.cardTables) table->tick();
            scripts.privateCardTable->tick();
            hornTick(server, now, lastHorn, horns);
            readConsole(console, [&](const std::string& line) {
                consoleCommand(line, *payments, *ledger, server.connectionsAccepted());
            });
            payments->deliver(server);
            mall->deliver(server);
            {
                std::lock_guard lock(resetMutex);
                for (auto& [phone, password] : resetPasswords) scripts.accounts->script.accounts[phone] = password;
                resetPasswords.clear();
            }
            if (server.connectionsAccepted() != clients) {
                clients = server.connectionsAccepted();
                std::printf("devserver: %8.1f s client %d connected\n", uptime(), clients);
            }
            for (const auto& r : server.requests()) {
                if (r.id == NET_CONFIG::MSG_REQ_HEARTBEAT) continue;
                const std::string_view name = nameOf(r.id);
                std::printf("devserver: %8.1f s client %d sent %u (%.*s), %zu bytes%s\n", uptime(), r.connection, r.id,
                            static_cast<int>(name.size()), name.data(), r.body.size(),
                            server.responder(r.id) ? "" : " -- unanswered");
            }
            server.clearRequests();  // a long session keeps nothing it has printed
            printHttp("pictures", pictures);
            printHttp("services", services);
            printHttp("content", content);
            if (updates) printHttp("update", updates->http());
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
