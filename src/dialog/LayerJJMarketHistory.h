#pragma once
// The ticket mall's exchange records: a 610 x 340 panel titled "兑奖记录" with a list box of
// the player's past exchanges ("addtime" beside "meno", rows 33 high), or "您还没有兑奖记录~"
// when the operator has none ("-1", an empty or unreadable body, an empty list).
//
// The records are asked once at construction (JIANGQUAN_HISTORY followed by the own uid, 5 s);
// a transport failure is tried again at once twice more. After the third failure the waiting
// overlay goes and a toast says the request failed, so the dialog never stays covered.

#include <memory>
#include <string>

#include <engine/ScrollView.h>

#include "dialog/PanelPopup.h"

class LayerJJMarketHistory : public dialog::PanelPopup {
public:
    static constexpr engine::Size kPanel{610, 340};
    static constexpr float kRowHeight = 33;
    static constexpr int kRetries = 2;
    static constexpr double kTimeout = 5;
    static constexpr int kWaitingDepth = 990;
    static constexpr const char* kEmptyText = "您还没有兑奖记录~";

    static std::shared_ptr<LayerJJMarketHistory> create();
    LayerJJMarketHistory();

    int retries() const { return retries_; }
    std::shared_ptr<engine::ScrollView> list() const { return list_; }

protected:
    void onOutsideTap() override;

private:
    void request();
    void show(const std::string& body);

    int retries_ = 0;
    std::shared_ptr<engine::ScrollView> list_;
};
