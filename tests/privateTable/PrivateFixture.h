#pragma once
// The private-table screens' world: `Net` on a TestGameServer with the private-table script
// over a ledger, a lobby-like scene with a tip layer, an own player who passes the entry gate
// and a scratch writable folder for the remembered passwords and the play record.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/EditBox.h"
#include "engine/Node.h"
#include "engine/TextInput.h"
#include "game.h"
#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "sim/Ledger.h"
#include "sim/scripts/PrivateScript.h"
#include "support/NetFixture.h"
#include "support/SceneQuery.h"

namespace privatetest {

inline constexpr std::int32_t kOwnUid = test_support::Ledger::kUnsignedUid;
inline constexpr std::int64_t kNow = 1'700'000'000;

class PrivateFixture : public test_support::NetFixture {
protected:
    PrivateFixture() {
        now = kNow;
        Net.noticeHooks.unixNow = [this] { return now; };
        game.uid = kOwnUid;
        game.sessionId = 777000;
        game.player = {{"uid", kOwnUid}, {"nickname", "小明"}, {"vm", 200000}, {"rm", 50},
                       {"vipType", 3}, {"wonCount", 30}, {"lostCount", 30}};
        game.configBase = {{"private_vip_limit", 0}, {"private_play_limit", 0}};
        scene = engine::Scene::create();
        director.runWithScene(scene);
        frame();
        tipLayer = engine::Layer::create();
        scene->addChild(tipLayer, 10);
        game.tipLayer = tipLayer;
        toastLayer = engine::Layer::create();
        scene->addChild(toastLayer, 20);
        game.toastLayer = toastLayer;
        tables = test_support::private_script::installReplies(server);
        connect();
    }
    ~PrivateFixture() override { engine::TextInput::instance().blur(); }

    // Taps the box and types the text, as the keyboard does.
    static void type(engine::EditBox& box, const std::string& text) {
        testsupport::tap(box);
        box.attachWithIME();
        box.insertText(text);
        box.detachWithIME();
    }
    // The toasts shown since the last clearShown (the toast layer's labels).
    std::vector<std::string> shown() const { return testsupport::labelTexts(*toastLayer); }
    std::string lastShown() const {
        auto texts = shown();
        return texts.empty() ? "" : texts.back();
    }
    void clearShown() { toastLayer->removeAllChildren(); }

    // The body of the last request of that id (empty when none came).
    Bytes lastBody(std::uint16_t id) const {
        for (auto it = server.requests().rbegin(); it != server.requests().rend(); ++it)
            if (it->id == id) return it->body;
        return {};
    }
    template <class T>
    std::vector<std::shared_ptr<T>> open() const {
        return testsupport::findAll<T>(*tipLayer);
    }

    test_support::ScopedWritableFolder folder;
    std::int64_t now = kNow;
    std::shared_ptr<engine::Scene> scene;
    engine::NodePtr tipLayer, toastLayer;
    std::shared_ptr<test_support::private_script::State> tables;
};

}  // namespace privatetest
