#pragma once
// Broadcast tickers: the lobby's `widgetBroad`, the slot machine's `pullBaBroad` and the card
// table's `tableBroad` of `game` (TableBroadCast). The broadcast queue hands each the record
// to show with update(record).
//
// A ticker is a bar with one label of size 18 clipped to its text area. A text that fits
// stands centred; a wider one starts at the area's left edge, waits 1.5 s and moves out to
// the left at 30 points a second. What follows depends on the kind:
//   lobby         600 / 550  short: cleared after 3 s, long: 1 s after it left; only when the
//                            queue is empty. A touch on the bar opens the horn dialog.
//   slot machine  460 / 410  short: stays; long: keeps coming in again from the right.
//   card table    400 / 380  hidden until a record comes; then hidden 5 s later (short) or
//                            1 s after the text left (long).
// A new record stops whatever the label was doing.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/Label.h>
#include <engine/Node.h>

#include "engine/Geometry.h"

class WidgetBroadCast : public engine::Node {
public:
    enum class Kind { Lobby, SlotMachine, Table };
    static constexpr float kFontSize = 18;
    static constexpr float kSpeed = 30;           // points a second
    static constexpr double kScrollWait = 1.5;    // before a long text moves
    static constexpr const char* kBarImage = "texture/broadcast/broadcast_bg.png";
    static constexpr const char* kHornImage = "texture/broadcast/broadcast_horn.png";

    static std::shared_ptr<WidgetBroadCast> create(Kind kind = Kind::Lobby);
    explicit WidgetBroadCast(Kind kind = Kind::Lobby);

    using engine::Node::update;
    // Takes `displaytime` of the record into `displaytime` of `game` when it has one and shows
    // the record's text in its colour.
    virtual void update(const nlohmann::json& record);

    Kind kind() const { return kind_; }
    float barWidth() const;
    float textAreaWidth() const;
    // What the label shows now (empty once cleared).
    const std::string& text() const;
    engine::Color3B textColor() const { return color_; }
    int shownCount() const { return shown_; }
    // The record last shown; the lobby's copy carries its `broadcastTime` stamp.
    const nlohmann::json& record() const { return record_; }
    // The label and its left edge in the text area's coordinates.
    const std::shared_ptr<engine::Label>& label() const { return label_; }
    float textX() const;
    // The measured width of the shown text, whole points.
    float textWidth() const { return width_; }

protected:
    void build();

private:
    void afterShown(bool scrolled);

    Kind kind_;
    std::shared_ptr<engine::Label> label_;
    nlohmann::json record_;
    engine::Color3B color_{255, 255, 255};
    float width_ = 0;
    int shown_ = 0;
};

class TableBroadCast : public WidgetBroadCast {
public:
    static std::shared_ptr<TableBroadCast> create();
    TableBroadCast() : WidgetBroadCast(Kind::Table) {}
    // The card table's ticker on `broadLayer` of `game` at z 98, held in `tableBroad`, unless
    // one is held already.
    static void addToTable();
};

using WidgetBroadCastPtr = std::shared_ptr<WidgetBroadCast>;
