#include "sim/DevServerScripts.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "Constants.h"
#include "net/NET_CONFIG.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/ChatScript.h"
#include "sim/scripts/TableScript.h"

namespace test_support::dev_server {

namespace PS = Constants::PLAYER_GAME_STATE;

room_script::BotTable midHandTable() {
    room_script::BotTable t;
    t.level = kTableLevel;
    t.tableId = kTableId;
    t.ownSeat = 3;
    t.ownState = PS::LOOKCARD;
    t.ownStake = 200;
    t.ownNickname = login_script::defaultLoginReply().player.nickname;
    t.bots = {{.pos = 4, .gameState = PS::LOOKCARD, .gamingVm = 600, .vm = 186'000, .nickname = "阿强"},
              {.pos = 0, .gameState = PS::GIVE_UP, .gamingVm = 100, .vm = 52'300, .nickname = "小美"},
              {.pos = 1, .gameState = PS::PLAYING, .gamingVm = 300, .vm = 1'234'500, .nickname = "老王"}};
    t.hand = room_script::RunningHand{.round = 2, .totalVm = 100, .bankerPos = 4, .actorPos = 1, .tableVm = 1200};
    t.hand->myCards = {0x0C, 0x31, 0x1A};  // the guest's look: queen, ace and ten
    return t;
}

dealing_table::Config cardTableConfig() {
    dealing_table::Config c;
    c.level = kTableLevel;
    c.tableId = kTableId;
    c.guestSeat = 3;
    c.guestNickname = login_script::defaultLoginReply().player.nickname;
    c.bots = {{.pos = 4, .nickname = "阿强", .vm = 186'000},
              {.pos = 0, .nickname = "小美", .vm = 52'300},
              {.pos = 1, .nickname = "老王", .vm = 1'234'500}};
    c.ante = 50;  // the first stake of the room
    c.vmSteps = {50, 100, 200, 300, 500};
    c.seed = 20;
    return c;
}

Scripts install(TestGameServer& server, std::shared_ptr<Ledger> ledger, const nlohmann::json& config,
                std::function<double()> now) {
    Scripts s;
    login_script::Script login;
    login.reply.rooms = login_script::lobbyRooms();
    login.accounts[kAccount] = kPassword;
    login.slotBlockedChannels = std::vector<std::int32_t>{};
    if (login.reply.daily) login.reply.daily->lotterydrownum = 1;  // one free spin of the sign-in wheel
    // Played enough hands, and VIP 1 on the first account, for the private-table gate.
    login.reply.player.wonCount = 60;
    ledger->with(Ledger::kUnsignedUid, [](Account& a) { a.vipLevel = std::max<std::uint8_t>(a.vipLevel, 1); });
    s.accounts = login_script::installReplies(server, std::move(login), ledger);
    s.tables = room_script::installReplies(server, {}, ledger);
    table_script::installReplies(server);
    const auto cardTable = table_router::take(server);
    s.hundredTable = bankerroom_script::installReplies(server, ledger);
    s.hundredRounds = bankerroom_script::installRounds(server, s.hundredTable);
    const auto hundredPlayers = table_router::take(server);
    s.router = table_router::install(server, cardTable, hundredPlayers);
    s.mail = mail_script::installReplies(server);
    s.wealth = notice_script::installReplies(server, ledger);
    s.players = user_detail_script::installReplies(server);
    s.tasks = task_script::installReplies(server);
    s.friends = friend_script::installReplies(server);
    s.gifts = gift_script::installReplies(server);
    s.bank = bank_script::installReplies(server, ledger);
    s.privateTables = private_script::installReplies(server, ledger);
    s.privateTables->tables = private_script::showcaseTables(Ledger::kUnsignedUid);
    s.slotMachine = pullba_script::installReplies(server, ledger);
    s.hall = hall_script::installReplies(server, ledger);
    s.account = account_script::installReplies(server, s.accounts);
    chat_script::Replies horn;
    horn.ledger = ledger;
    if (auto cost = config.value("base", nlohmann::json::object()).value("h", nlohmann::json()); cost.is_number_unsigned())
        horn.hornCost = cost.get<std::uint64_t>();
    chat_script::installReplies(server, horn);
    if (!now) {
        const auto start = std::chrono::steady_clock::now();
        now = [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    }
    s.onlineReward = online_reward_script::installReplies(server, ledger, {}, now);
    // After the room script, so that the level-1 entry and change reach the dealing table.
    s.cardTable = dealing_table::install(server, ledger, cardTableConfig(), std::move(now));
    private_script::guardEntries(server, s.privateTables);
    return s;
}

}  // namespace test_support::dev_server
