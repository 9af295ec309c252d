/*
 * Fetches the player's own draw records over HTTP and lists them in a scrolling panel. create()
 * builds the empty panel and then sends the request; the reply goes through readRecords(), which
 * turns the body into plain rows, and show(), which lays them out. A request that does not
 * complete leaves the panel without rows.
 */
#include "entertainment/LayerLuckdrawRecord.h"

#include <engine/Director.h>
#include <engine/Json.h>

#include "HttpUtils.h"
#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "utils/UILoading.h"
#include "entertainment/LayerRunner.h"
#include "game.h"
#include "utils/PlayerValues.h"

using nlohmann::json;

namespace {

// Indexed by `awardtype` - 1, so the order of these texts must follow the type numbers 1 to 5.
constexpr const char* kAwardTexts[] = {"使用%s抽奖获得%s金币", "使用%s抽奖获得%s元话费卡", "使用%s抽奖获得%s辆跑车",
                                       "使用%s抽奖获得%s架飞机", "使用%s抽奖获得%s张奖券"};
constexpr engine::Color3B kOperatorInk{90, 110, 140};
constexpr float kPrizeColumn = 180;

// Strings come back without JSON quotes and other values as their JSON text; a missing or null
// field gives an empty text.
std::string textOf(const json& record, const char* name) {
    const auto it = record.find(name);
    if (it == record.end() || it->is_null()) return "";
    return it->is_string() ? it->get<std::string>() : engine::jsonText(*it);
}

}  // namespace

std::string LayerLuckdrawRecord::awardText(const json& record) {
    if (!record.is_object()) return "";
    const auto type = engine::wholeField<std::int64_t>(record, "awardtype");
    // This check also keeps the index into kAwardTexts within its five entries.
    if (!type || *type < 1 || *type > 5) return "";
    const auto draw = engine::wholeField<std::int64_t>(record, "drawtype");
    // A missing `drawtype` equals neither 2 nor 3, so it reads as a free draw. For example,
    // `drawtype` 3 with `awardtype` 2 picks "钻石" and the second text, the phone card.
    const char* kind = draw == 2 ? "金币" : draw == 3 ? "钻石" : "免费";
    const std::string values[] = {kind,
                                  LayerRunner::numberFormat(engine::wholeField<std::int64_t>(record, "awardvalue").value_or(0))};
    return Language::formatText(kAwardTexts[*type - 1], values);
}

std::shared_ptr<LayerLuckdrawRecord> LayerLuckdrawRecord::create() {
    auto layer = std::make_shared<LayerLuckdrawRecord>();
    // The request cannot start in the constructor: weak_from_this() gives a usable pointer only
    // once a shared_ptr owns the layer.
    layer->getLuckdrawRecord();
    return layer;
}

LayerLuckdrawRecord::LayerLuckdrawRecord() : PanelPopup(kPanel, "", kDim) {
    setName("luckdrawRecord");
    panel()->removeChildByName("title");
    addLabel("中奖记录", 28, {kPanel.width / 2, kPanel.height - 28})->setName("title");
    addLabel(kNote, 16, {kPanel.width / 2, 18})->setName("note");
    addCloseButton([this] { removeFromParent(); });
    list_ = engine::ScrollView::create(kListSize);
    list_->setName("records");
    list_->setPosition({(kPanel.width - kListSize.width) / 2, 36});
    panel()->addChild(list_, 2);
}

void LayerLuckdrawRecord::getLuckdrawRecord() {
    const engine::Size screen = engine::Director::instance().visibleSize();
    UILoading::create(*this, UILoading::Params{std::string()}, TAG::WAITING, kWaitingDepth,
                      engine::Vec2{screen.width / 2 + 20, screen.height / 2 - 20});
    // The callback holds only a weak pointer, so a pending request does not keep a closed popup
    // alive.
    std::weak_ptr<engine::Node> weak = weak_from_this();
    const std::string url = httpUrl("BULLWHEEL_RECORD_URL") + "&uid=" + std::to_string(utils::ownUid().value_or(0)) +
                            "&page=1";
    utils::get(
        url,
        [weak](const engine::HttpResponse& event) {
            auto self = std::dynamic_pointer_cast<LayerLuckdrawRecord>(weak.lock());
            // A reply that finds the layer destroyed or without a parent is dropped.
            if (!self || !self->parent()) return;
            // The waiting sign goes before the outcome is looked at, so a failed request clears it
            // too.
            self->removeChildByTag(TAG::WAITING);
            if (event.outcome == engine::HttpResponse::Outcome::Completed) self->show(event.body);
        },
        kTimeout);
}

LayerLuckdrawRecord::Records LayerLuckdrawRecord::readRecords(const std::string& body) {
    Records records;
    // Tested before parsing because "-1" is itself valid JSON: it would pass as a body without a
    // list and the empty notice would not appear.
    if (body == "-1") {
        records.none = true;
        return records;
    }
    const json reply = engine::readJson(body);
    if (!reply.is_object() || !reply.contains("show") || !reply["show"].is_array()) return records;
    // Entries that are no objects are skipped, while a record with an unknown award type keeps its
    // row with an empty award text.
    for (const json& r : reply["show"])
        if (r.is_object()) records.rows.push_back({textOf(r, "operator"), awardText(r)});
    return records;
}

void LayerLuckdrawRecord::show(const std::string& body) {
    const Records records = readRecords(body);
    if (records.none) {
        const engine::Size screen = engine::Director::instance().visibleSize();
        display::LabelOptions look;
        look.color = kInk;
        auto empty = display::newTTFLabel(kEmptyText, 20, look);
        empty->setName("empty");
        empty->setAnchorPoint({0.5f, 0.5f});
        empty->setPosition({screen.width / 2, screen.height / 2});
        addChild(empty, 3);
        return;
    }
    const auto& rows = records.rows;
    // The content is never lower than the visible list, so a few rows still start at its top edge.
    const float height = std::max(kListSize.height, kRowHeight * static_cast<float>(rows.size()));
    list_->setInnerContainerSize({kListSize.width, height});
    engine::Node& inner = list_->innerContainer();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto row = engine::Node::create();
        row->setName("row" + std::to_string(i + 1));
        row->setContentSize({kListSize.width, kRowHeight});
        // Positions count up from the bottom, so row 1 sits one row height below the top and later
        // rows follow beneath it.
        row->setPosition({0, height - kRowHeight * static_cast<float>(i + 1)});
        addLabel(rows[i].who, 18, {8, kRowHeight / 2}, {0, 0.5f}, {}, row)->setName("operator");
        auto who = std::dynamic_pointer_cast<display::TTFLabel>(row->getChildByName("operator"));
        if (who) who->setColor(kOperatorInk);
        addLabel(rows[i].award, 18, {8 + kPrizeColumn, kRowHeight / 2}, {0, 0.5f}, {}, row)->setName("award");
        inner.addChild(row);
    }
}
