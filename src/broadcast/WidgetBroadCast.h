#pragma once
// Broadcast tickers: the lobby's `widgetBroad`, the slot machine's `pullBaBroad` and the card
// table's `tableBroad` of `game` (TableBroadCast). The broadcast queue hands each the record
// to show with update(record); what the screens build around the bar is theirs.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/Node.h>

#include "engine/Geometry.h"

class WidgetBroadCast : public engine::Node {
public:
    static std::shared_ptr<WidgetBroadCast> create();

    using engine::Node::update;
    // Takes `displaytime` of the record into `displaytime` of `game` when it has one and shows
    // the record's text in its colour.
    virtual void update(const nlohmann::json& record);

    const std::string& text() const { return text_; }
    engine::Color3B textColor() const { return color_; }
    int shownCount() const { return shown_; }

private:
    std::string text_;
    engine::Color3B color_{255, 255, 255};
    int shown_ = 0;
};

class TableBroadCast : public WidgetBroadCast {
public:
    static std::shared_ptr<TableBroadCast> create();
};

using WidgetBroadCastPtr = std::shared_ptr<WidgetBroadCast>;
