/*
 * Connects the global Net to a test server in the same process and moves both forward together.
 * Each wait runs fake frames and polls the server between them, since nothing else would make it
 * answer. Net, game, PORT and the cached lists are global, so the constructor starts them afresh
 * and the destructor puts them back.
 */
#include "support/NetFixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "Http_url_config.h"
#include "config.h"
#include "engine/FileUtils.h"
#include "game.h"
#include "net/Net.h"
#include "support/NetPump.h"
#include "support/SceneQuery.h"
#include "utils/CachedLists.h"

namespace test_support {

NetFixture::NetFixture() {
    resetGame();
    // Before Net is made: making it points the list hooks at Net's functions.
    utils::resetCachedLists();
    Net.reset();
    Net.create();
    // An empty login hook keeps the connection from sending a login by itself, which would add to
    // the requests tests count.
    Net.hooks.login = [] {};
    Net.addMsgFun(kMarker, [this](QXByteArray&) { ++markers_; });
    game.serverHosts.LOGIN_URL = server.host();
    PORT = server.port();
    director.runWithScene(engine::Scene::create());
    frame();
}

NetFixture::~NetFixture() {
    // Bad frame headers the server noted along the way fail the test here, even if its own checks
    // passed.
    for (const std::string& fault : server.faults()) ADD_FAILURE() << "frame header from the client: " << fault;
    Net.reset();
    resetHttpUrls();
    resetGame();
    utils::resetCachedLists();
    PORT = 9001;
}

void NetFixture::pollServers() {
    server.poll();
    // Calling an empty std::function throws, hence the test.
    if (alsoPoll) alsoPoll();
}

bool NetFixture::pumpUntil(const std::function<bool()>& done) {
    return test_support::pumpUntil(clock, done, [this] { pollServers(); });
}

void NetFixture::pumpFor(double fakeSeconds) {
    test_support::pumpFor(clock, fakeSeconds, [this] { pollServers(); });
}

bool NetFixture::waitOverHttp(const std::function<bool()>& done) {
    return test_support::waitOverHttp(clock, done, [this] { pollServers(); });
}

void NetFixture::connect() {
    Net.startNetConnect();
    ASSERT_TRUE(pumpUntil([this] { return Net.isConnected() && server.hasClient(); }));
}

void NetFixture::deliver(int id, const Bytes& body, const std::function<bool()>& handled) {
    server.send(static_cast<std::uint16_t>(id), body);
    ASSERT_TRUE(pumpUntil(handled));
}

void NetFixture::deliverAndSettle(int id, const Bytes& body) {
    server.send(static_cast<std::uint16_t>(id), body);
    settle();
}

// Relies on frames being handled in order. With markers_ at 2, it sends one marker and waits for
// 3, by which time everything sent earlier has been handled.
void NetFixture::settle() {
    const int before = markers_;
    server.send(kMarker);
    ASSERT_TRUE(pumpUntil([&] { return markers_ > before; }));
}

std::vector<std::string> NetFixture::toasts() const { return testsupport::labelTexts(*director.runningScene()); }

void NetFixture::clearToasts() { director.runningScene()->removeAllChildren(); }

bool NetFixture::sent(int id, std::size_t before) {
    return pumpUntil([&] { return server.count(static_cast<std::uint16_t>(id)) > before; });
}

Bytes NetFixture::requestBody(const std::function<void()>& send, int id) {
    // Counted before send() runs, so an earlier request with the same id cannot satisfy the wait.
    const std::size_t before = server.count(static_cast<std::uint16_t>(id));
    send();
    EXPECT_TRUE(sent(id, before)) << "no request " << id;
    const auto& requests = server.requests();
    // Searched from the newest back, to return the body just sent and not an older one.
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
        if (it->id == id) return it->body;
    return {};
}

bool NetFixture::shows(const std::string& text) const {
    const auto texts = testsupport::labelTexts(*director.runningScene());
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

ScopedWritableFolder::ScopedWritableFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "client-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters in pattern itself. If it fails, path_
    // stays empty and the destructor removes nothing.
    path_ = mkdtemp(pattern.data()) ? pattern + "/" : std::string();
    // Read before the override, otherwise the scratch folder would be saved as the path to
    // restore.
    saved_ = engine::FileUtils::shared().writablePath();
    engine::FileUtils::shared().setWritablePathOverride(path_);
}

ScopedWritableFolder::~ScopedWritableFolder() {
    engine::FileUtils::shared().setWritablePathOverride(saved_);
    // The error_code overload keeps a failed delete from throwing out of the destructor.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace test_support
