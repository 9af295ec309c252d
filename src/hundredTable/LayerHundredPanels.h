#pragma once
// The hundred-player table's popups besides the chat and the rules list, each created with
// the table layer as parent and reading the table's fields when built:
//   LayerHundredJS      settlement (`jsData`); a tap outside clears `balance` and closes it
//   LayerHundredList    banker queue (`onBankerData`); close and a tap outside only hide it
//   LayerHundredPool    reward pool (`poolData`, or an empty pool); the opener adds it
//   LayerOffsitPlayer   players without a seat, filled page by page from `OFFSITPLAYER`
//   LayerTrendChart     the last ten games' wins per area (`chartData`, then `data`)

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/EventDispatcher.h>
#include <engine/ScrollView.h>

#include "dialog/DialogFrame.h"

class LayerHundredTable;

class HundredPanel : public dialog::DialogFrame {
protected:
    HundredPanel(const std::shared_ptr<LayerHundredTable>& parent, engine::Size box, const char* name);
    std::shared_ptr<LayerHundredTable> table() const { return parent_.lock(); }
    std::shared_ptr<display::TTFLabel> text(const std::string& s, float size, engine::Vec2 at, engine::Color3B colour,
                                            engine::Vec2 anchor = {0.5f, 0.5f});
    std::shared_ptr<engine::Button> closeButton(std::function<void()> step);

private:
    std::weak_ptr<LayerHundredTable> parent_;
};

class LayerHundredJS : public HundredPanel {
public:
    static constexpr int kZ = 1000;
    static constexpr float kLineStep = 35;  // player lines, top to bottom
    static constexpr int kLinesShown = 4;   // in the box at once; the rest scroll
    static std::shared_ptr<LayerHundredJS> create(const std::shared_ptr<LayerHundredTable>& parent);
    explicit LayerHundredJS(const std::shared_ptr<LayerHundredTable>& parent);

protected:
    void onOutsideTap() override;
};

class LayerHundredList : public HundredPanel {
public:
    static constexpr int kZ = 999;
    static constexpr float kRowHeight = 37;
    static constexpr const char* kApplyText = "申请上庄";
    static constexpr const char* kLeaveText = "申请下庄";
    static std::shared_ptr<LayerHundredList> create(const std::shared_ptr<LayerHundredTable>& parent);
    explicit LayerHundredList(const std::shared_ptr<LayerHundredTable>& parent);

    void showRecord();
    void addSendBtn(engine::Node& node);   // the apply button
    void addSend2Btn(engine::Node& node);  // the leave button
    engine::NodePtr listBg() const { return box(); }
    bool queued() const { return queued_; }
    std::shared_ptr<engine::ScrollView> rowsView() const { return rows_; }
    int rowCount() const { return rowCount_; }
    void hide() { setVisible(false); }

protected:
    void onOutsideTap() override { hide(); }

private:
    void putButton(engine::Node& node, bool leave);
    std::shared_ptr<engine::ScrollView> rows_;
    bool queued_ = false;
    int rowCount_ = 0;
};

class LayerHundredPool : public HundredPanel {
public:
    static constexpr const char* kDigits = "texture/hundredTable/balance/lab.png";
    static std::shared_ptr<LayerHundredPool> create(const std::shared_ptr<LayerHundredTable>& parent);
    explicit LayerHundredPool(const std::shared_ptr<LayerHundredTable>& parent);

protected:
    void onOutsideTap() override { close(); }
};

class LayerOffsitPlayer : public HundredPanel {
public:
    static constexpr int kZ = 999;
    static constexpr float kRowHeight = 65;
    static std::shared_ptr<LayerOffsitPlayer> create(const std::shared_ptr<LayerHundredTable>& parent);
    explicit LayerOffsitPlayer(const std::shared_ptr<LayerHundredTable>& parent);
    ~LayerOffsitPlayer() override;

    void onPage(const nlohmann::json& page);
    std::int64_t count() const { return count_; }
    int rowCount() const { return static_cast<int>(rowNodes_.size()); }
    void closeList();

protected:
    void onOutsideTap() override { closeList(); }

private:
    void layoutRows();
    std::shared_ptr<engine::ScrollView> list_;
    std::shared_ptr<display::TTFLabel> countLabel_;
    std::vector<engine::NodePtr> rowNodes_;
    int inRow_ = 0;  // players in the last row
    std::int64_t count_ = 0;
    engine::ListenerHandle listener_ = 0;
};

class LayerTrendChart : public HundredPanel {
public:
    static constexpr int kZ = 1999;
    static std::shared_ptr<LayerTrendChart> create(const std::shared_ptr<LayerHundredTable>& parent);
    explicit LayerTrendChart(const std::shared_ptr<LayerHundredTable>& parent);

    nlohmann::json data;
    void initView();
    // The mark at column 1..10 and area row 1..4: "win.png" or "lose.png".
    std::string markAt(int column, int area) const;

protected:
    void onOutsideTap() override;

private:
    engine::NodePtr content_;
};
