#pragma once
// The horn dialog: the send box over the list of recent broadcasts, newest on top. While shown
// it is `onPopup` of `game`; the broadcast queue tells it of every broadcast shown with
// updateRecord(). Layout 1 is the lobby's, layout 2 the card table's (placed higher).

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <engine/EditBox.h>
#include <engine/Node.h>
#include <engine/ScrollView.h>
#include <engine/Widget.h>

class LayerBroadRecord : public engine::LayerColor {
public:
    static constexpr std::size_t MAX_ITEMS = 20;
    static constexpr engine::Size kPanel{600, 280};
    static constexpr double kListDelay = 0.2;
    static constexpr double kPressGap = 2;
    static constexpr std::size_t kInputLength = 20;
    static constexpr double kRelayoutDelay = 0.1;  // after a full list took a new row
    static constexpr int kCardZ = 1999;
    static constexpr int kCardCode = 10;           // the player card as the lobby's lists open it

    static std::shared_ptr<LayerBroadRecord> create(int layout = 1);
    explicit LayerBroadRecord(int layout);

    // Puts the newest entry of `broadRecord` of `game` at the top of the list, dropping the
    // last row when the list already holds MAX_ITEMS. Nothing before the list is built.
    void updateRecord();
    // Fills the list from `broadRecord`, newest first (cut to its newest MAX_ITEMS); runs 0.2 s
    // after the dialog enters the stage, once.
    void buildList();
    // The send rules in order; the first that fails toasts and ends the press. A text that
    // passes is masked by the word filter and handed to broadcast::sendHorn.
    void submitBroad(const std::string& text);
    // The toast of the first of the gold and games rules that refuses a horn now, if any.
    static std::optional<std::string> refusal();

    const nlohmann::json& items() const { return items_; }  // newest first
    bool listBuilt() const { return built_; }
    std::shared_ptr<engine::EditBox> box() const { return box_; }
    std::shared_ptr<engine::Node> sendButton() const { return send_; }
    std::shared_ptr<engine::ScrollView> list() const { return list_; }
    // The rows, newest first; each row's tag is its sender's uid (0 for a system broadcast).
    const std::vector<std::shared_ptr<engine::Widget>>& rows() const { return rows_; }
    engine::NodePtr panel() const { return panel_; }

protected:
    void onEnter() override;

private:
    void build();
    std::shared_ptr<engine::Widget> makeRow(const nlohmann::json& record);
    void layoutList();
    void nameRows();
    void openCard(std::int64_t uid);
    void close();

    int layout_;
    nlohmann::json items_ = nlohmann::json::array();
    bool built_ = false;
    std::optional<double> lastPress_;
    engine::NodePtr panel_;
    std::shared_ptr<engine::EditBox> box_;
    std::shared_ptr<engine::Node> send_;
    std::shared_ptr<engine::ScrollView> list_;
    std::vector<std::shared_ptr<engine::Widget>> rows_;
};
