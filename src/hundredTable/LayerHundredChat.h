#pragma once
// The hundred-player table's room chat: the history of the table's `chatData` (lines come
// only from the server's chat notices), a box of at most 30 characters and "发 送". The text
// sent is the one last confirmed with the return key; a blank or empty text is refused, and a
// sent text is forgotten, so an emptied box never sends the old line again. One line per 2 s.
// A tap outside the panel closes it and clears the table's `chat`.

#include <memory>
#include <optional>
#include <string>

#include <engine/EditBox.h>
#include <engine/ScrollView.h>

#include "dialog/DialogFrame.h"

class HundredTableView;

class LayerHundredChat : public dialog::DialogFrame {
public:
    static constexpr const char* kSendText = "发 送";
    static constexpr const char* kTooFastText = "您发送太频繁，限制2秒发一次";
    static constexpr int kZ = 999;
    static constexpr int kLogType = 6;
    static constexpr int kLineWidth = 18;

    static std::shared_ptr<LayerHundredChat> create(const std::shared_ptr<HundredTableView>& parent);
    explicit LayerHundredChat(const std::shared_ptr<HundredTableView>& parent);

    void showRecord();
    void send();
    std::shared_ptr<engine::EditBox> box() const { return box_; }
    std::shared_ptr<engine::ScrollView> history() const { return history_; }
    int rows() const { return rows_; }

protected:
    void onOutsideTap() override;

private:
    std::weak_ptr<HundredTableView> parent_;
    std::shared_ptr<engine::EditBox> box_;
    std::shared_ptr<engine::ScrollView> history_;
    std::optional<std::string> confirmed_;
    std::optional<long long> lastSend_;
    int rows_ = 0;
};
