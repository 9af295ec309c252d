#pragma once
// The world of the gift, friend and player-card tests: `Net` connected to a TestGameServer
// with the gift, friend and user-detail scripts, the popup overlays of `game` on the running
// scene, five gift prices, the rooms of levels 1 and 2, seat points for locations 1..5 and
// the own player kOwnUid with kGold gold.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Button.h"
#include "engine/Node.h"
#include "libs/Bytes.h"
#include "libs/QXByteArray.h"
#include "sim/scripts/FriendScript.h"
#include "sim/scripts/GiftScript.h"
#include "sim/scripts/UserDetailScript.h"
#include "support/NetFixture.h"
#include "support/SceneQuery.h"

namespace user_test {

class UserWorld : public test_support::NetFixture {
protected:
    static constexpr std::int32_t kOwnUid = 10000001;
    static constexpr std::int32_t kOther = 20000002;
    static constexpr std::int64_t kGold = 1'000'000;
    // buygold / sellgold of gifts 1..5
    static constexpr std::int64_t kBuy[5] = {3000, 10000, 60000, 300000, 600000};
    static constexpr std::int64_t kSell[5] = {1500, 0, 50000, 250000, 500000};
    static constexpr std::int64_t kExpressGold = 200;

    UserWorld();
    ~UserWorld() override;

    // Taps the last visible node of that name under the overlays (the topmost popup's).
    bool press(const std::string& name);
    engine::NodePtr named(const std::string& name) const;
    // Texts of the toasts and labels on the running scene.
    bool toasted(const std::string& text) const { return shows(text); }
    std::size_t requests(int id) const { return server.count(static_cast<std::uint16_t>(id)); }
    // The newest request of the id (empty when none).
    Bytes lastBody(int id) const;
    // Waits until the server has `count` requests of the id in all.
    bool waitRequests(int id, std::size_t count);
    template <class T>
    std::vector<std::shared_ptr<T>> all() const {
        std::vector<std::shared_ptr<T>> out;
        for (auto* layer : {game_tip(), game_alert()})
            for (auto& n : testsupport::findAll<T>(*layer)) out.push_back(n);
        return out;
    }
    // The files played since the last clear, in order.
    std::vector<std::string> sounds() const;

    std::shared_ptr<test_support::gift_script::Desk> desk;
    std::shared_ptr<test_support::friend_script::State> friends;
    std::shared_ptr<test_support::user_detail_script::Players> details;

private:
    static engine::Node* game_tip();
    static engine::Node* game_alert();
};

// Reads a request body as a sequence of fields.
inline QXByteArray reader(const Bytes& body) { return QXByteArray(body, QXByteArray::ENDIAN_LITTLE); }

}  // namespace user_test
