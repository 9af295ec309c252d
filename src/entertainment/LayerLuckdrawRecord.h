#pragma once
// The player's own lucky-wheel wins: asked at once from the operator (BULLWHEEL_RECORD_URL with
// the uid and page 1, 6 s), one 35 px row a win in reply order — the "operator" text and what
// was won. "-1" shows "暂无记录~"; a failure or an unreadable body leaves the list empty. A
// touch outside the panel or its close button closes it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <engine/ScrollView.h>

#include "dialog/PanelPopup.h"

class LayerLuckdrawRecord : public dialog::PanelPopup {
public:
    static constexpr engine::Size kPanel{500, 380};
    static constexpr engine::Size kListSize{450, 285};
    static constexpr float kRowHeight = 35;
    static constexpr std::uint8_t kDim = 120;
    static constexpr double kTimeout = 6;
    static constexpr int kWaitingDepth = 990;
    static constexpr const char* kEmptyText = "暂无记录~";
    static constexpr const char* kNote = "如抽中话费卡，请加官方Q群：318642097 联系客服领取奖励";

    static std::shared_ptr<LayerLuckdrawRecord> create();
    LayerLuckdrawRecord();

    // The prize text of one win record, empty for an "awardtype" outside 1 to 5.
    static std::string awardText(const nlohmann::json& record);

    // What a reply body holds: "-1" no records; else the rows of the list "show" that are
    // records, in reply order (none for a body that is not such an object).
    struct Row {
        std::string who;    // "operator" as it comes
        std::string award;  // awardText
    };
    struct Records {
        bool none = false;
        std::vector<Row> rows;
    };
    static Records readRecords(const std::string& body);

    std::shared_ptr<engine::ScrollView> list() const { return list_; }

protected:
    void onOutsideTap() override { removeFromParent(); }

private:
    void getLuckdrawRecord();
    void show(const std::string& body);

    std::shared_ptr<engine::ScrollView> list_;
};
