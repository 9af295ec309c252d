#pragma once
// The one-to-one chat with one entry of the friend list. Lines with a friend go over the game
// server (sendFriendMsg of `Net`); lines with the customer-service contact (uid 1) over the
// operator's HTTP service (postKeFuInfo of utils). Both conversations live in
// utils::friendMsgList as [sender uid, unix seconds, text] triples, oldest first.
//
// While the screen is shown it is `FriendChatLayer` of `game`, so the protocol client does not
// count its partner's lines as unread; leaving the screen clears that registration. New lines
// reach the screen only through update(), which the lobby calls on FRIENDMSGEVENT.
//
// Every change this screen makes to the store (a line sent, muted or to customer service,
// and clearing) marks the store for the 60 s saver, so nothing is lost or comes back after
// a restart.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/EditBox.h"
#include "engine/Node.h"
#include "engine/ScrollView.h"
#include "framework_extend/display.h"

class FriendChatLayer : public engine::Layer {
public:
    static constexpr const char* kEmptyText = "输入不能为空";
    static constexpr const char* kTooFastText = "您发送太频繁，限制2秒发一次";
    static constexpr const char* kPlaceholder = "请输入要发送的内容(限30个字)";
    static constexpr const char* kSendText = "发 送";
    static constexpr const char* kTimeFormat = "%Y-%m-%d %H:%M:%S";
    static constexpr std::int64_t kCustomerService = 1;
    static constexpr int kLogType = 4;
    static constexpr int kLineWidth = 60;  // width units of one drawn line
    static constexpr int kSendGap = 2;     // whole seconds between two sends

    // One item of the message list as drawn.
    struct Shown {
        std::int64_t sender = 0;
        std::int64_t time = 0;
        std::string text;   // as broken into drawn lines
        int lines = 0;
        bool own = false;   // drawn on the right
        bool greeting = false;
    };

    // friend record {uid, nickname, msgCount}
    static std::shared_ptr<FriendChatLayer> create(const nlohmann::json& friendRecord);
    explicit FriendChatLayer(const nlohmann::json& friendRecord);

    std::int64_t uid() const { return uid_; }
    bool isCS() const { return uid_ == kCustomerService; }
    const nlohmann::json& friendRecord() const { return record_; }

    using engine::Layer::update;
    // Brings the message list up to the store: lines added at its end (and the oldest ones it
    // dropped) change only their own rows; any other change rebuilds the list.
    virtual void update();
    // Draws the whole list again from the store (what update() falls back to).
    void rebuild() { showRecord(); }

    // What "发 送" and the clear button do.
    void send();
    void clear();

    std::shared_ptr<engine::EditBox> box() const { return box_; }
    std::shared_ptr<engine::ScrollView> messageList() const { return list_; }
    const std::vector<Shown>& shown() const { return shown_; }

    void onExit() override;

private:
    void initView_();
    void showRecord(bool first = false);
    bool appendNewLines_();
    void placeRows_(std::size_t from, bool moved);
    void scrollAfterChange_();
    engine::NodePtr addOneMessage_(const Shown& item, float width);
    void showChatWords(engine::Node& item, const Shown& line, display::TTFLabel& words);
    std::optional<Shown> getFixedMessage_() const;
    nlohmann::json getUidFromFriendList() const;
    void clearUnread();

    nlohmann::json record_;
    std::int64_t uid_ = 0;
    std::optional<std::int64_t> lastSend_;
    std::optional<std::size_t> greetingAt_;  // lines before the greeting, fixed at the first build
    std::optional<std::string> confirmed_;
    std::shared_ptr<engine::EditBox> box_;
    std::shared_ptr<engine::ScrollView> list_;
    std::vector<Shown> shown_;
    // Parallel to shown_: each item's row and its height, and the stack's total height.
    std::vector<engine::NodePtr> rows_;
    std::vector<float> heights_;
    float stacked_ = 0;
    // The store's entries as drawn, oldest first: what tells an append from other changes.
    std::deque<nlohmann::json> drawnEntries_;
    std::optional<std::size_t> greetingRow_;  // where the greeting is in shown_
};
