/*
 * Sets up a connected client with a known player, prices, rooms and seats, and gives tests the
 * means to tap popups and inspect what was sent or played. Scripted replies are installed on the
 * server before the connection is made, then `game` is filled with fixed values. Tests look up
 * nodes in the two overlay layers, tap them, pump until the server has seen the request and read
 * its body.
 */
#include "UserWorld.h"

#include "Constants.h"
#include "game.h"
#include "net/Net.h"
#include "utils/PaidRequest.h"
#include "utils/Sound.h"
#include "support/GameLayers.h"

namespace user_test {

using testsupport::findAllByName;

UserWorld::UserWorld() {
    desk = test_support::gift_script::installReplies(server);
    friends = test_support::friend_script::installReplies(server);
    details = test_support::user_detail_script::installReplies(server);
    // Paid requests and recorded sounds are kept outside the fixture, so they are cleared both
    // here and in the destructor.
    utils::resetPaidRequests();
    utils::clearSoundRequests();

    auto scene = director.runningScene();
    test_support::addGameLayers(*scene);
    connect();
    game.uid = kOwnUid;
    game.player = {{"uid", kOwnUid}, {"nickname", "自己"}, {"vm", kGold}, {"gender", 0}, {"vipType", 0},
                   {"gift", {0, 0, 0, 0, 0}}};
    game.giftConfig = nlohmann::json::array();
    // Entry 0 holds gift 1: buying costs 3000 and selling brings 1500. Gift 2 has a selling price
    // of 0.
    for (int i = 0; i < 5; ++i) game.giftConfig.push_back({{"buygold", kBuy[i]}, {"sellgold", kSell[i]}, {"charm", 1}});
    game.configBase = {{"expressgold", kExpressGold}, {"kickplayerviplieve", 1}, {"kickplayergold", 10000}};
    game.rooms[1] = {{"level", 1}, {"lowerLimit", 5000}, {"cellVm", 100}};
    game.rooms[2] = {{"level", 2}, {"lowerLimit", 50000}, {"cellVm", 1000}};
    game.currentScene = Constants::GAME_STATE::IN_HALL;
    game.playerPositions = {{1, {700, 150}}, {2, {700, 330}}, {3, {100, 330}}, {4, {100, 150}}, {5, {400, 60}}};
    game.setting = {{"enableEffect", true}};
}

UserWorld::~UserWorld() {
    utils::resetPaidRequests();
    utils::clearSoundRequests();
}

// A borrowed pointer; `game` keeps the ownership of the layer.
engine::Node* UserWorld::game_tip() { return game.tipLayer.get(); }
engine::Node* UserWorld::game_alert() { return game.alertLayer.get(); }

// The alert layer is searched last and overrides a match in the tip layer; within a layer the last
// match wins. With two matches in tip and one in alert, the alert one is returned. The result is
// null when neither has the name.
engine::NodePtr UserWorld::named(const std::string& name) const {
    engine::NodePtr found;
    for (auto* layer : {game_tip(), game_alert()}) {
        auto nodes = findAllByName(*layer, name, true);
        if (!nodes.empty()) found = nodes.back();
    }
    return found;
}

// Returns false without tapping when no node has the name. Otherwise it walks up from the node,
// and the first ancestor or self scaled below 1 causes a single wait of 0.3 s.
bool UserWorld::press(const std::string& name) {
    auto node = named(name);
    if (!node) return false;
    // Past a popup's pop-in: a box still growing is not where its buttons will be.
    for (engine::Node* n = node.get(); n; n = n->parent())
        if (n->scale() < 1) {
            pumpFor(0.3);
            break;
        }
    testsupport::tap(*node);
    return true;
}

// Searches from the newest request backwards, so the first match is the latest one with that id.
Bytes UserWorld::lastBody(int id) const {
    const auto& list = server.requests();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->id == id) return it->body;
    return {};
}

// The count runs over all requests recorded so far, not from this call on: after two earlier ones,
// waiting for one more means passing 3.
bool UserWorld::waitRequests(int id, std::size_t count) {
    return pumpUntil([&] { return requests(id) >= count; });
}

std::vector<std::string> UserWorld::sounds() const {
    std::vector<std::string> files;
    for (const auto& r : utils::soundRequests()) files.push_back(r.file);
    return files;
}

}  // namespace user_test
