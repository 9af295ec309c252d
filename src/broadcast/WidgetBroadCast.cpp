#include "broadcast/WidgetBroadCast.h"

#include "game.h"
#include "utils/Broadcast.h"

std::shared_ptr<WidgetBroadCast> WidgetBroadCast::create() { return std::make_shared<WidgetBroadCast>(); }

void WidgetBroadCast::update(const nlohmann::json& record) {
    if (record.is_object()) {
        if (auto it = record.find("displaytime"); it != record.end() && it->is_number())
            game.displaytime = it->get<double>();
    }
    const utils::BroadcastContent content = utils::getBroadcastContentByBrocadcast(record);
    text_ = content.text;
    color_ = content.color;
    ++shown_;
}

std::shared_ptr<TableBroadCast> TableBroadCast::create() { return std::make_shared<TableBroadCast>(); }
