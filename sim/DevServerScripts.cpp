/*
 * Builds the bots, stakes and tables of a development game server and registers the reply scripts
 * on one TestGameServer over a shared ledger. The table configurations for the higher and private
 * rooms start from a copy of level 1's and change what differs. install() registers the scripts,
 * adjusts the tables from the published JSON, and then wraps some requests in handlers that do
 * ledger, record or routing work and pass the request on to the earlier responder. State is shared
 * through the pointers that Scripts and the handlers hold. Order matters throughout: a wrapper has
 * to come after the script whose responder it fetches.
 */
#include "sim/DevServerScripts.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <utility>

#include "Constants.h"
#include "net/NET_CONFIG.h"
#include "sim/TestGameServer.h"
#include "sim/TestHttpServer.h"
#include "sim/operator/AvatarUpload.h"
#include "sim/scripts/BodyReader.h"
#include "sim/scripts/ChatScript.h"
#include "sim/scripts/HornBots.h"
#include "sim/scripts/FriendShowcase.h"
#include "sim/scripts/TableScript.h"

namespace test_support::dev_server {

namespace PS = Constants::PLAYER_GAME_STATE;

// Whole rounds for the window: a pool win every third round (kinds 1 and 2 in turn), a bot
// banker changing every four rounds and two bots queued behind the banker.
static bankerroom_script::RoundSettings hundredRoundSettings() {
    bankerroom_script::RoundSettings r;
    r.poolWinEvery = 3;
    r.bankerEvery = 4;
    r.bankerBots = {{30001, 900'000'000, "庄家小王", "2.png", 3},
                    {30002, 650'000'000, "庄家老李", "0", 2},
                    {30003, 720'000'000, "庄家阿强", "0", 4}};
    // The two queued bots repeat uid, gold, name and picture from bankerBots, with the last number
    // placed before the name here. A change to one of them belongs in both lists.
    r.queueBots = {{30002, 650'000'000, 2, "庄家老李", "0"}, {30003, 720'000'000, 4, "庄家阿强", "0"}};
    // Chips a new player can bet: the guest's 10万 gold bets up to a fifth of it.
    r.chipValues = {1'000, 5'000, 10'000, 50'000, 100'000};
    r.bots = {{0, 50'000'000, "发哥", "0", 30101, 1}, {1, 80'000'000, "秋香", "0", 30102, 0},
              {3, 45'000'000, "天门必胜", "0", 30103, 1}};
    return r;
}

// Goes through the three bot lists in order and keeps the first appearance of each picture. With
// the present settings only "2.png" differs from "0", so the result has one entry.
std::vector<std::string> botAvatars() {
    const bankerroom_script::RoundSettings r = hundredRoundSettings();
    std::vector<std::string> names;
    auto add = [&](const std::string& avatar) {
        if (!avatar.empty() && avatar != "0" && std::find(names.begin(), names.end(), avatar) == names.end())
            names.push_back(avatar);
    };
    for (const auto& b : r.bankerBots) add(b.avatar);
    for (const auto& b : r.queueBots) add(b.avatar);
    for (const auto& b : r.bots) add(b.avatar);
    return names;
}

bool publishBotAvatars(TestHttpServer& pictures, const std::string& picture) {
    std::ifstream in(picture, std::ios::binary);
    if (!in) return false;
    // The whole picture is read before a route is added, so an unreadable file returns false with
    // nothing registered. The same bytes then answer for each avatar.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // ".jpg" is appended to the avatar text as it stands, so "2.png" is served as "2.png.jpg". The
    // content type is image/png whatever the path ends in.
    for (const std::string& avatar : botAvatars())
        pictures.route("GET", std::string(avatar_upload::kPictureFolder) + avatar + ".jpg",
                       TestHttpReply{200, {}, "image/png", bytes});
    return true;
}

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
    // tableVm is the sum of the four stakes above, the folded seat's included: 200 + 600 + 100 +
    // 300 = 1200. Changing a stake means changing this too. The actor, seat 1, is the bot still in
    // PLAYING.
    t.hand = room_script::RunningHand{.round = 2, .totalVm = 100, .bankerPos = 4, .actorPos = 1, .tableVm = 1200};
    // The low four bits give the rank: 0xC is 12, the queen, 0x1 the ace and 0xA the ten.
    t.hand->myCards = {0x0C, 0x31, 0x1A};  // the guest's look: queen, ace and ten
    return t;
}

// Also the starting point of higherTableConfigs() and privateTableConfig(), so whatever they do
// not overwrite, such as the guest's seat and name and botChatEvery, carries over to those tables.
// The bots match midHandTable() in seat, name and gold.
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
    c.botChatEvery = 25;
    return c;
}

std::vector<dealing_table::Config> higherTableConfigs() {
    struct Room {
        std::int32_t level;
        std::array<std::uint32_t, 5> steps;
        std::uint64_t gold;  // the bots' gold: from this to three times it
        const char* names[3];
    };
    const Room rooms[] = {
        {2, {500, 1000, 2000, 3000, 5000}, 600'000, {"大刘", "阿珍", "小马哥"}},
        {3, {5000, 10000, 20000, 30000, 50000}, 6'000'000, {"钱多多", "梅姐", "赌神高进"}},
        {7, {50'000, 100'000, 200'000, 300'000, 500'000}, 60'000'000, {"煤老板", "富贵姐", "金主爸爸"}},
    };
    std::vector<dealing_table::Config> configs;
    for (const Room& r : rooms) {
        dealing_table::Config c = cardTableConfig();
        c.level = r.level;
        // Follows the pattern of level 1, whose table is 1001: level 2 gives 2001 and level 7
        // gives 7001.
        c.tableId = r.level * 1000 + 1;
        // Each level has its own uid range, 52000, 53000 and 57000, and private tables use 70000.
        // Bot records are kept in one map by uid, so overlapping ranges would let one table's bots
        // overwrite another's.
        c.botUidBase = 50'000 + static_cast<std::uint32_t>(r.level) * 1000;
        c.vmSteps = r.steps;
        c.ante = r.steps[0];
        c.seed = static_cast<std::uint32_t>(20 + r.level);
        // Level 2, with 600'000 as its base, seats bots carrying 600'000, 1'200'000 and 1'800'000.
        c.bots = {{.pos = 4, .nickname = r.names[0], .vm = r.gold},
                  {.pos = 0, .nickname = r.names[1], .vm = r.gold * 2},
                  {.pos = 1, .nickname = r.names[2], .vm = r.gold * 3}};
        configs.push_back(c);
    }
    return configs;
}

dealing_table::Config privateTableConfig(const private_script::Entry& e) {
    dealing_table::Config c = cardTableConfig();
    const std::array<std::int32_t, 5> stakes = private_script::stakesOf(e);
    c.level = Constants::ROOMID::PRIVATE;
    c.tableId = e.tableId;
    c.botUidBase = 70'000;
    for (std::size_t i = 0; i < stakes.size(); ++i) c.vmSteps[i] = static_cast<std::uint32_t>(stakes[i]);
    c.ante = c.vmSteps[0];
    // The dealing table gets at least one round, and a maximum no lower than its minimum: 0 and 0
    // become 1 and 1, 5 and 3 become 5 and 5. privateRules below keeps the entry's own figures.
    c.minRound = std::max(1, e.minRound);
    c.maxRound = std::max(c.minRound, e.maxRound);
    c.privateRules = {e.owner, e.expireTime, e.cellVm, stakes[4], e.minRound, e.maxRound, stakes};
    c.seed = static_cast<std::uint32_t>(40 + e.tableId);
    // A negative minVm counts as 0, since converting it to unsigned would give a huge amount, and
    // the product is taken in 64 bits. With minVm 10'000 and a top stake of 500 this is 10'000 +
    // 30'000 = 40'000, so the bots carry 40'000, 80'000 and 120'000.
    const std::uint64_t gold = static_cast<std::uint64_t>(std::max(e.minVm, 0)) + static_cast<std::uint64_t>(stakes[4]) * 60;
    c.bots = {{.pos = 4, .nickname = "房客小林", .vm = gold},
              {.pos = 0, .nickname = "阿华", .vm = gold * 2},
              {.pos = 1, .nickname = "大飞", .vm = gold * 3}};
    return c;
}

namespace {

// A whole count of the published configuration's "base" table; none when absent or not one.
std::optional<std::uint64_t> baseCount(const nlohmann::json& config, const char* key) {
    // value() throws on JSON that is not an object, so "base" is checked before its key is looked
    // up. `config` itself has to be an object.
    const nlohmann::json base = config.value("base", nlohmann::json::object());
    const nlohmann::json v = base.is_object() ? base.value(key, nlohmann::json()) : nlohmann::json();
    // Parsed JSON stores a non-negative whole number as unsigned, while one built from a C++ int
    // is signed; both are accepted. Negative numbers, fractions and strings give none, and the
    // caller keeps its default.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
    return std::nullopt;
}

// Where the card table's players say they are from and what they say of themselves.
const char* const kBotCities[] = {"广东 东莞", "浙江 温州", "北京 朝阳", "上海 浦东", "湖南 长沙"};
// botCard() picks from this list and from the cities by position modulo 5, so both have to keep at
// least five entries.
const char* const kBotSigns[] = {"手气来了挡不住", "小赌怡情，交个朋友", "跟我比牌，你敢吗", "今天不输钱", "豹子走一个"};

// The details depend on the position alone, so a bot seated again at the same place looks the
// same. Position 4 gets gender 0, 14 rm and the last city and sign.
user_detail_script::UserDetail botCard(std::uint32_t uid, const std::string& nickname, int pos, std::uint64_t vm) {
    user_detail_script::UserDetail d;
    d.uid = uid;
    d.nickname = nickname;
    d.gender = static_cast<std::uint8_t>(pos % 2);
    d.vm = vm;
    d.rm = static_cast<std::uint32_t>(10 + pos);
    d.charm = 5;
    d.flower = 2;
    d.address = kBotCities[pos % 5];
    d.descr = kBotSigns[pos % 5];
    return d;
}

// The players of the development card table get cards: each bot has a detail record, and a
// signed-in player's own record comes from the ledger. Gifts, gift packs of friend requests
// and paid expressions are charged to the ledger at the configured prices, and a gift shows
// on its target's record.
void installPlayerCards(TestGameServer& server, const Scripts& s, const std::shared_ptr<Ledger>& ledger,
                        const nlohmann::json& config) {
    // The handlers below copy this shared pointer, not the map, so a record changed by one of them
    // is seen by the others and by later bot seatings.
    auto players = s.players;
    for (const auto& bot : cardTableConfig().bots)
        (*players)[static_cast<std::int32_t>(room_script::kBotUidBase + bot.pos)] =
            botCard(room_script::kBotUidBase + bot.pos, bot.nickname, bot.pos, bot.vm);
    horn_bots::addCards(*players);
    const nlohmann::json gifts = config.value("gift", nlohmann::json::array());
    auto price = [gifts](std::int64_t id) -> std::uint64_t {
        if (!gifts.is_array() || id < 1 || static_cast<std::size_t>(id) > gifts.size()) return 0;
        // Gift ids count from 1 and are row positions in the "gift" list, so id 1 reads row 0. An
        // id outside the list or a price that is not an unsigned number costs 0, which lets the
        // gift go through free.
        const auto& row = gifts[static_cast<std::size_t>(id - 1)];
        return row.is_object() && row.value("buygold", nlohmann::json()).is_number_unsigned()
                   ? row["buygold"].get<std::uint64_t>()
                   : 0;
    };
    auto charge = [ledger](int connection, std::uint64_t amount) {
        // Gold is unsigned, so the charge is cut to what the account holds instead of wrapping
        // below zero: 300 gold charged 500 ends at 0. The new balance is returned, also for a
        // charge of 0.
        return ledger->with(ledger->uidOf(connection), [amount](Account& a) {
            a.gold -= std::min(a.gold, amount);
            return a.gold;
        });
    };
    // Reads four bytes, lowest first: 0x10 0x27 0 0 is 10'000. There is no bounds check, so
    // callers test the body's length beforehand. The top byte is made unsigned before the shift so
    // that it does not run into an int's sign bit.
    auto i32 = [](const Bytes& b, std::size_t at) {
        return static_cast<std::int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24));
    };

    // The responder in place is fetched before the new handler is registered, so the handler can
    // do its own work and then pass the request on. The same pattern serves gifts, friend requests
    // and expressions below; each copes with there being no earlier responder.
    auto detail = server.responder(NET_CONFIG::MSG_REQ_USER_DETAIL);
    server.onRequest(NET_CONFIG::MSG_REQ_USER_DETAIL, [=](TestGameServer& srv, const TestGameServer::Request& r) {
        const auto uid = user_detail_script::parseUserDetailRequest(r.body);
        if (uid && *uid == ledger->uidOf(r.connection)) {
            const Account a = ledger->get(*uid);
            // The own record is created at the first request and then kept, so gifts counted on it
            // since are not lost. Negative diamonds or tickets are taken as 0, because the
            // record's fields are unsigned.
            if (!players->count(*uid))
                (*players)[*uid] = {.uid = static_cast<std::uint32_t>(*uid), .vipType = a.vipLevel, .vm = a.gold,
                                    .rm = static_cast<std::uint32_t>(std::max<std::int64_t>(0, a.diamonds)),
                                    .ticket = static_cast<std::uint32_t>(std::max<std::int64_t>(0, a.tickets)),
                                    .nickname = login_script::defaultLoginReply().player.nickname,
                                    .address = "广东 广州", .descr = "这个人很懒，什么都没留下"};
            // The own record counts the hands as the login reply does, also after more hands.
            auto& own = (*players)[*uid];
            // The ledger counts only hands won here, so the opening wins are added: 3 hands won
            // show as 63. Losses have no such offset.
            own.wonCount = kOpeningWins + a.handsWon;
            own.lostCount = a.handsLost;
        }
        if (detail) detail(srv, r);
    });
    auto gift = server.responder(NET_CONFIG::MSG_REQ_GIVE_PLAYER_GIFT);
    auto desk = s.gifts;
    server.onRequest(NET_CONFIG::MSG_REQ_GIVE_PLAYER_GIFT, [=](TestGameServer& srv, const TestGameServer::Request& r) {
        // The body is exactly two four-byte numbers, the gift id and then the target's uid.
        // Another length is dropped before anything is charged.
        if (r.body.size() != 8) return;
        const std::int32_t id = i32(r.body, 0), target = i32(r.body, 4);
        desk->goldAfterGift = charge(r.connection, price(id));
        if (auto it = players->find(target); it != players->end()) {
            // The order of these counters is the order of gift ids 1 to 5, so id 3 raises the car
            // count. A higher id is charged at its listed price but changes no counter.
            std::uint32_t* counts[] = {&it->second.flower, &it->second.aggs, &it->second.car, &it->second.villa,
                                       &it->second.yacht};
            if (id >= 1 && id <= 5) ++*counts[id - 1];
        }
        if (gift) gift(srv, r);
    });
    auto add = server.responder(NET_CONFIG::MSG_REQ_ADD_FRIEND);
    auto friends = s.friends;
    server.onRequest(NET_CONFIG::MSG_REQ_ADD_FRIEND, [=](TestGameServer& srv, const TestGameServer::Request& r) {
        if (r.body.size() != 10) return;
        // A zero first byte marks a gift pack, with the gift id in bytes 5 to 8 and the number of
        // gifts in byte 9. Three gifts at 1'000 cost 3'000. A plain request is charged 0, which
        // still yields the balance for goldAfterAdd.
        const bool pack = r.body[0] == 0;
        friends->goldAfterAdd = charge(r.connection, pack ? price(i32(r.body, 5)) * r.body[9] : 0);
        if (add) add(srv, r);
    });
    const nlohmann::json base = config.value("base", nlohmann::json::object());
    const std::uint64_t expressGold =
        base.value("d", nlohmann::json()).is_number_unsigned() ? base["d"].get<std::uint64_t>() : 0;
    auto expression = server.responder(NET_CONFIG::MSG_REQ_PAY_EXPRESSION);
    server.onRequest(NET_CONFIG::MSG_REQ_PAY_EXPRESSION, [=](TestGameServer& srv, const TestGameServer::Request& r) {
        if (r.body.size() != 10) return;
        // A 1 in the last byte costs ten times the configured price: 2'000 where the price is 200.
        charge(r.connection, expressGold * (r.body[9] == 1 ? 10 : 1));
        if (expression) expression(srv, r);
    });
}

// Friend chat for the window: a friend line (512) is answered by that friend at once (513),
// and a friend whose entry of the friend list announces waiting lines has that many waiting
// the first time the chat asks for them (517).
void installChatBot(TestGameServer& server, const Scripts& s) {
    auto line = server.responder(NET_CONFIG::MSG_REQ_FRIEND_SEND_MESSAGE);
    server.onRequest(NET_CONFIG::MSG_REQ_FRIEND_SEND_MESSAGE, [line](TestGameServer& srv, const TestGameServer::Request& r) {
        if (line) line(srv, r);
        // The fields have to be read in message order. The second number is not needed but still
        // has to be consumed, or the text would be read from the wrong place.
        const auto sent = parseWhole(r.body, [](QXByteArray& b) {
            const std::int32_t uid = b.readInt();
            b.readInt();
            return std::pair{uid, b.readCString()};
        });
        if (!sent) return;
        static const char* const kAnswers[] = {"收到：", "哈哈，", "好的，"};
        // Static, so the turn is shared by all connections: the fourth line sent, whoever sends
        // it, gets the first opening again.
        static std::size_t next = 0;
        const std::string answer = kAnswers[next++ % 3] + sent->second;
        srv.send(NET_CONFIG::MSG_NOTIFY_FRIEND_RECV_MESSAGE,
                 gift_script::friendMessageBody(sent->first, static_cast<std::int32_t>(std::time(nullptr)), answer));
    });
    auto history = server.responder(NET_CONFIG::MSG_REQ_HISTORY_MESSAGE);
    auto served = std::make_shared<std::set<std::int32_t>>();
    server.onRequest(NET_CONFIG::MSG_REQ_HISTORY_MESSAGE,
                     [history, served, desk = s.gifts, friends = s.friends](TestGameServer& srv,
                                                                           const TestGameServer::Request& r) {
                         const auto uid = parseWhole(r.body, [](QXByteArray& b) { return b.readInt(); });
                         // insert() reports true only for a uid not seen before, so the lines are
                         // made up once per friend and shared by all connections. Lines already
                         // waiting for that friend are left alone, and the friend still counts as
                         // served.
                         if (uid && served->insert(*uid).second && !desk->waiting.count(*uid)) {
                             for (const auto& f : friends->online) {
                                 if (f.uid != *uid) continue;
                                 const auto now = static_cast<std::int32_t>(std::time(nullptr));
                                 // Lines are one minute apart, oldest first, the last a minute
                                 // ago: for msgCount 3 they date from 180, 120 and 60 seconds
                                 // back. They are queued before the earlier responder runs below,
                                 // so it can find them.
                                 for (int n = 1; n <= f.msgCount; ++n)
                                     desk->waiting[*uid].push_back(
                                         {now - (f.msgCount - n + 1) * 60, "留言" + std::to_string(n) + "：在吗？"});
                             }
                         }
                         if (history) history(srv, r);
                     });
}

}  // namespace

// Runs in stages that depend on each other: the plain reply scripts first, then the dealing
// tables, then the private-table seating, and last the wrappers for cards and chat. `config` is a
// reference, so handlers that need it later keep copies.
Scripts install(TestGameServer& server, std::shared_ptr<Ledger> ledger, const nlohmann::json& config,
                std::function<double()> now) {
    Scripts s;
    login_script::Script login;
    login.reply.rooms = login_script::lobbyRooms();
    login.accounts[kAccount] = kPassword;
    login.slotBlockedChannels = std::vector<std::int32_t>{};
    if (login.reply.daily) login.reply.daily->lotterydrownum = 1;  // one free spin of the sign-in wheel
    // Played enough hands, and VIP 1 on the first account, for the private-table gate.
    login.reply.player.wonCount = kOpeningWins;
    // Raises level 0 to 1 but leaves a higher level as it is, since the ledger may already hold
    // one.
    ledger->with(Ledger::kUnsignedUid, [](Account& a) { a.vipLevel = std::max<std::uint8_t>(a.vipLevel, 1); });
    // Read here because the next line moves `login` away. Without daily data the first day is
    // assumed.
    const int signInDay = login.reply.daily ? login.reply.daily->days : 1;
    s.accounts = login_script::installReplies(server, std::move(login), ledger);
    s.tables = room_script::installReplies(server, {}, ledger);
    table_script::installReplies(server);
    // Taken after the room and table scripts and before the hundred room is installed; the second
    // take follows that room. Each take thus belongs to one kind of table, and the router chooses
    // between them. Moving an install across a take would mix the two.
    const auto cardTable = table_router::take(server);
    s.hundredTable = bankerroom_script::installReplies(server, ledger);
    const char* const onlookers[] = {"看热闹的", "路过打酱油", "天天好运", "小财迷", "不服来战"};
    // The onlookers carry 200'000 to 800'000 gold in steps of 150'000.
    for (int i = 0; i < 5; ++i)
        s.hundredTable->offSeat.push_back({static_cast<std::uint64_t>(200'000 + 150'000 * i), onlookers[i], "0"});
    s.hundredRounds = bankerroom_script::installRounds(server, s.hundredTable, hundredRoundSettings());
    const auto hundredPlayers = table_router::take(server);
    s.router = table_router::install(server, cardTable, hundredPlayers);
    s.mail = mail_script::installReplies(server);
    // A mailbox to read in the lobby's mail and the info centre's messages page, newest first.
    s.mail->mails = {{3, 0, 7, "2026-12-28 09:30:00", "系统维护将于今晚24:00进行，请提前退出牌桌。"},
                     {2, 1, 2, "2026-12-27 20:15:00", "您充值的60钻石已到账，祝您游戏愉快！"},
                     {1, 1, 0, "2026-12-26 08:00:00", "欢迎来到三张牌，新玩家已获赠10万金币。"}};
    s.wealth = notice_script::installReplies(server, ledger);
    s.players = user_detail_script::installReplies(server);
    s.tasks = task_script::installReplies(server);
    s.friends = friend_script::installReplies(server);
    s.gifts = gift_script::installReplies(server);
    s.bank = bank_script::installReplies(server, ledger);
    s.privateTables = private_script::installReplies(server, ledger);
    s.privateTables->tables = private_script::showcaseTables(Ledger::kUnsignedUid);
    s.slotMachine = pullba_script::installReplies(server, ledger);
    s.slotMachine->shuffleSeed = 31;  // deals, ranks and pays real hands
    s.hall = hall_script::installReplies(server, ledger);
    // The sign-in pays what its tile shows for the day reached, and the VIP extra the page names.
    s.hall->signInAwardOf = [config, signInDay](const Account& a) {
        // `config` is captured by value because this runs on sign-ins long after install() has
        // returned. An entry that is not a whole number counts as 0.
        auto whole = [](const nlohmann::json& v) { return v.is_number_integer() ? v.get<std::int32_t>() : 0; };
        const nlohmann::json days = config.value("base", nlohmann::json::object()).value("login", nlohmann::json::array());
        const nlohmann::json vips = config.value("vip", nlohmann::json::array());
        std::int32_t gold = 0;
        // Days count from 1 and the list from 0, and days past the end stay on the last entry:
        // with seven entries, day 3 reads index 2 and day 9 reads index 6.
        if (days.is_array() && !days.empty())
            gold = whole(days[std::min<std::size_t>(static_cast<std::size_t>(std::max(signInDay, 1)) - 1, days.size() - 1)]);
        // Unlike the days, VIP rows are indexed by the level itself, so level 0 reads the first
        // row. The extra is added to the day's gold: 2'000 and 500 pay 2'500. A level past the
        // list adds nothing.
        if (vips.is_array() && a.vipLevel < vips.size() && vips[a.vipLevel].is_object())
            gold += whole(vips[a.vipLevel].value("l", nlohmann::json()));
        return gold;
    };
    s.account = account_script::installReplies(server, s.accounts);
    chat_script::Replies horn;
    horn.ledger = ledger;
    if (auto cost = config.value("base", nlohmann::json::object()).value("h", nlohmann::json()); cost.is_number_unsigned())
        horn.hornCost = cost.get<std::uint64_t>();
    chat_script::installReplies(server, horn);
    // The online reward, the dealing tables and the private tables all get this one clock. Opening
    // and closing times are compared across them, so they need the same zero point. The default
    // counts seconds from installation.
    if (!now) {
        const auto start = std::chrono::steady_clock::now();
        now = [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    }
    s.onlineReward = online_reward_script::installReplies(server, ledger, {}, now);
    // After the room script, so that the level-1 entry and change reach the dealing table.
    std::vector<dealing_table::Config> tables = higherTableConfigs();
    // Level 1 goes in front because s.cardTable and the private table's settings below are taken
    // from the first table.
    tables.insert(tables.begin(), cardTableConfig());
    for (dealing_table::Config& table : tables) {
        // A room the published configuration lists deals at the stakes and rounds the lobby shows.
        for (const nlohmann::json& room : config.value("room_new", nlohmann::json::array())) {
            // A missing level reads as null, which never equals a number, so such a row is
            // skipped. If two rows name the same level, the later one overrides what it sets.
            if (!room.is_object() || room.value("tableLevel", nlohmann::json()) != table.level) continue;
            const nlohmann::json steps = room.value("vmSteps", nlohmann::json());
            // The stakes are taken all together or not at all: a wrong count or one value that is
            // not an unsigned number leaves the table's own stakes and ante. When they are taken,
            // the ante becomes "guo_di", or the first stake where that is unusable.
            if (steps.is_array() && steps.size() == table.vmSteps.size() &&
                std::all_of(steps.begin(), steps.end(), [](const nlohmann::json& v) { return v.is_number_unsigned(); })) {
                for (std::size_t i = 0; i < steps.size(); ++i) table.vmSteps[i] = steps[i].get<std::uint32_t>();
                table.ante = room.value("guo_di", nlohmann::json()).is_number_unsigned() ? room["guo_di"].get<std::uint32_t>()
                                                                                         : table.vmSteps[0];
            }
            if (room.value("minRound", nlohmann::json()).is_number_integer()) table.minRound = room["minRound"].get<int>();
            if (room.value("maxRound", nlohmann::json()).is_number_integer())
                table.maxRound = std::max(1, room["maxRound"].get<int>());
        }
        // A kick costs and needs what the published configuration says.
        if (auto gold = baseCount(config, "i")) table.kickGold = *gold;
        // Capped while still 64 bits wide, so a huge figure cannot turn negative in the int: 300
        // becomes 255.
        if (auto vip = baseCount(config, "j")) table.kickVip = static_cast<int>(std::min<std::uint64_t>(*vip, 255));
        // Every bot at a table has a card, the newcomers too.
        table.onBotSeated = [players = s.players](const dealing_table::Seat& seat, int pos) {
            (*players)[static_cast<std::int32_t>(seat.uid)] = botCard(seat.uid, seat.nickname, pos, seat.vm);
        };
        // The configuration is moved into the table here, so stakes, kick rules and the bot
        // callback all have to be set before this line.
        s.cardTables.push_back(dealing_table::install(server, ledger, std::move(table), now));
    }
    s.cardTable = s.cardTables.front();
    {
        // The default entry only gets the table built; each admitted player's entry replaces its
        // rules through reconfigure() below. The callback and kick rules are borrowed from the
        // first card table, so the loop above has to have run.
        dealing_table::Config privateTable = privateTableConfig(private_script::Entry{});
        privateTable.onBotSeated = s.cardTables.front()->config().onBotSeated;
        privateTable.kickGold = s.cardTables.front()->config().kickGold;
        privateTable.kickVip = s.cardTables.front()->config().kickVip;
        s.privateCardTable = dealing_table::install(server, ledger, std::move(privateTable), now);
    }
    {
        // The dealing tables answer their rooms' entries themselves; the router still learns
        // that the player is at a card table, so leaving goes to the card table's answers.
        auto inner = server.responder(NET_CONFIG::MSG_REQ_ENTER_ROOM);
        std::vector<std::int32_t> levels;
        for (const auto& t : s.cardTables) levels.push_back(t->config().level);
        server.onRequest(NET_CONFIG::MSG_REQ_ENTER_ROOM, [router = s.router, inner, levels](
                                                             TestGameServer& srv, const TestGameServer::Request& q) {
            const auto request = room_script::parseEnterRequest(q.body);
            // The list holds levels 1, 2, 3 and 7 as installed. Private tables are not in it;
            // their seat callback marks the router itself. A request that cannot be parsed or
            // names another level is passed on with the router untouched.
            if (request && std::find(levels.begin(), levels.end(), request->level) != levels.end())
                router->at[q.connection] = table_router::Table::Card;
            if (inner) inner(srv, q);
        });
    }
    // A private table's entry is judged by its script, which seats an admitted player at the
    // private card table with the table's rules; the bots of a new table come a little later.
    s.privateTables->now = now;
    for (const private_script::Entry& e : s.privateTables->tables) private_script::secondsLeft(*s.privateTables, e);
    // Capped at 255 before narrowing to eight bits; without that, 256 would become 0 and drop the
    // VIP requirement.
    if (auto level = baseCount(config, "m"))
        s.privateTables->creationVip = static_cast<std::uint8_t>(std::min<std::uint64_t>(*level, 255));
    // The callback is stored inside the private-table state, so it holds that state weakly. A
    // shared pointer would make the state own itself and never be freed.
    s.privateTables->seat = [table = s.privateCardTable, router = s.router, tables = std::weak_ptr(s.privateTables),
                             now](const private_script::Entry& e, int connection, TestGameServer&) {
        // reconfigure() replaces the whole configuration, so the bot callback and kick rules are
        // copied over from the table's present one first.
        dealing_table::Config c = privateTableConfig(e);
        c.onBotSeated = table->config().onBotSeated;
        c.kickGold = table->config().kickGold;
        c.kickVip = table->config().kickVip;
        double botsAt = 0;
        if (auto st = tables.lock(); st && st->openedAt.count(e.tableId)) {
            // Times count from the table's opening, not from this entry. Opened at 100 with an
            // expireTime of 3'600, it gets its bots at 103 and closes at 3'700; a player entering
            // at 500 finds the bots' time already past. Without a recorded opening, botsAt stays 0
            // and no closing time is set.
            const double opened = st->openedAt[e.tableId];
            botsAt = opened + kPrivateBotsAfter;
            // The table closes under its players when its hours are up: the hand running then
            // is played out, and the table leaves the list.
            const auto listed = std::find_if(st->tables.begin(), st->tables.end(),
                                             [&](const private_script::Entry& t) { return t.tableId == e.tableId; });
            if (listed != st->tables.end()) c.closesAt = opened + listed->expireTime;
            // The id is copied because the entry is a reference that will be gone when the table
            // closes. The state is again held weakly, and nothing happens if it no longer exists.
            c.onClosed = [tables, id = e.tableId] {
                if (auto open = tables.lock())
                    std::erase_if(open->tables, [id](const private_script::Entry& t) { return t.tableId == id; });
            };
        }
        // The seated player leaves while the old rules still hold, then the table changes, and
        // only then does the new player enter. Entering before reconfigure() would seat the player
        // under the previous table's rules.
        table->onLeave(table->seatedConnection());  // one private table at a time
        table->reconfigure(std::move(c), botsAt);
        router->at[connection] = table_router::Table::Card;
        table->onEnter(connection);
    };
    s.privateTables->occupied = [table = s.privateCardTable](const private_script::Entry& e) {
        // One dealing table serves all private tables, so at most the one whose id it currently
        // carries counts as occupied.
        return table->guestSeated() && table->tableId() == e.tableId;
    };
    private_script::guardEntries(server, s.privateTables);
    // These two fetch the responders of the detail, gift and friend scripts, so they have to
    // follow those installs; run earlier, they would find nothing to pass requests on to.
    installPlayerCards(server, s, ledger, config);
    installChatBot(server, s);
    // Can come after the chat handler because that one reads the friend list at each request,
    // through the shared pointer, and not when it is installed.
    friend_showcase::install(*s.friends, *s.players);
    return s;
}

}  // namespace test_support::dev_server
