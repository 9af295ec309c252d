#include "game.h"

#include <engine/Director.h>
#include <engine/Log.h>

int PORT = 9001;

Game game;

bool isSet(const PaySlot& slot) {
    if (const auto* node = std::get_if<engine::NodePtr>(&slot)) return *node != nullptr;
    if (const auto* flag = std::get_if<bool>(&slot)) return *flag;
    return false;
}

namespace {

void placeSeats(Game& g) {
    const engine::Size visible = engine::Director::instance().visibleSize();
    const float width = visible.width, height = visible.height;
    const float cx = width / 2, cy = height / 2;
    g.playerPositions = {{1, {width - 50, cy - 60}}, {2, {width - 50, cy + 100}},
                         {3, {50, cy + 100}},        {4, {50, cy - 60}},
                         {5, {cx, 105}}};
    g.BankerPlayerPositions = {{1, {width - 50, cy + 80}}, {2, {width - 50, cy - 45}},
                               {3, {45, cy - 45}},         {4, {45, cy + 80}}};
    g.BankerPositions = g.playerPositions;
    g.BankerPositions[5] = {cx, cy + height / 2 - 115};
    g.tipsPositions = {{1, {-150, 80}}, {2, {-150, 80}}, {3, {150, 80}}, {4, {150, 80}}, {5, {230, 80}}};
}

}  // namespace

Game::Game()
    : player({{"wonCount", 0}, {"lostCount", 0}}),
      lottery({{"mybet", 0}, {"mybets", {0, 0, 0, 0, 0, 0}}}) {
    placeSeats(*this);
}

void resetGame() {
    game.~Game();
    new (&game) Game();
}

// Connection and device operations follow in the next change.
bool Game::init() { return true; }
void Game::connectSever() {}
void Game::startNetConnect(std::function<void()>) {}
void Game::restartNet() {}
void Game::stopNetSchedule() {}
void Game::onEnterBackground() {}
void Game::onEnterForeground() {}
std::string getDeviceId() { return {}; }
DeviceInfo getDeviceInfo() { return {}; }
