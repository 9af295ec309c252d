#pragma once
// The play record of private tables, newest entry first: chat lines, every hand's results and
// the own result, as the card table stored them (utils::getPlayRecord). Entries of a kind it
// does not know or too short for their kind are left out.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "dialog/DialogFrame.h"
#include "engine/ScrollView.h"

class LayerPrivateRecord : public dialog::DialogFrame {
public:
    static constexpr std::uint8_t kDim = 80;
    static constexpr engine::Size kBoxSize{500, 350};
    static constexpr int kZOrder = 999;
    static constexpr float kTextSize = 16;
    static constexpr int kLineWidth = 38;  // display width of a chat line
    static constexpr float kLineHeight = 20;
    static constexpr const char* kTitle = "打牌记录";

    static std::shared_ptr<LayerPrivateRecord> create();
    LayerPrivateRecord();

    std::shared_ptr<engine::ScrollView> list() const { return list_; }
    std::shared_ptr<engine::Button> closeButton() const { return close_; }

    // "%H:%M:%S" of the local time of day.
    static std::string timeOfDay(std::int64_t seconds);

protected:
    void onOutsideTap() override { close(); }

private:
    // The rows of one entry, top down; false when the entry is not one the record knows.
    bool addEntry(const nlohmann::json& entry, std::vector<engine::NodePtr>& rows) const;

    std::shared_ptr<engine::ScrollView> list_;
    std::shared_ptr<engine::Button> close_;
};
