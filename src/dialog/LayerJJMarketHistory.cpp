/*
 * Fetches the player's exchange records and lists them in a scroll view. create sends the request
 * after construction, because inside the constructor weak_from_this finds no owner and the reply
 * would be dropped. The waiting overlay from the constructor stays up across retries and goes with
 * the final outcome, when show fills the list or a toast reports the failure.
 */
#include "dialog/LayerJJMarketHistory.h"

#include <engine/Json.h>

#include "HttpUtils.h"
#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "utils/UILoading.h"
#include "game.h"
#include "hall/ShopReplies.h"
#include "utils/Toast.h"

using nlohmann::json;

namespace {

constexpr engine::Size kListSize{570, 240};
constexpr engine::Color3B kWhite{255, 255, 255};


}  // namespace

std::shared_ptr<LayerJJMarketHistory> LayerJJMarketHistory::create() {
    auto dialog = std::make_shared<LayerJJMarketHistory>();
    dialog->request();
    return dialog;
}

LayerJJMarketHistory::LayerJJMarketHistory() : PanelPopup(kPanel, "兑奖记录") {
    setName("jjHistory");
    addCloseButton([this] { removeFromParent(); });
    auto ground = engine::Scale9Sprite::create("texture/common/box_bg.png", {}, kListSize);
    ground->setContentSize(kListSize);
    ground->setPosition({kPanel.width / 2, kListSize.height / 2 + 24});
    panel()->addChild(ground, 1);
    list_ = engine::ScrollView::create(kListSize);
    list_->setName("records");
    list_->setPosition({kPanel.width / 2 - kListSize.width / 2, 24});
    panel()->addChild(list_, 2);
    UILoading::create(*this, UILoading::Params{std::string(Language::get("JJMARKET_NOTICE4"))}, TAG::WAITING,
                      kWaitingDepth);
}

void LayerJJMarketHistory::request() {
    std::weak_ptr<engine::Node> weak = weak_from_this();
    utils::get(
        httpUrl("JIANGQUAN_HISTORY") + std::to_string(game.uid.value_or(0)),
        [weak](const engine::HttpResponse& event) {
            auto self = std::dynamic_pointer_cast<LayerJJMarketHistory>(weak.lock());
            // A dialog that is closed, or not yet added to a parent, ends the chain here without
            // retry or toast. The caller therefore has to add it before the reply arrives.
            if (!self || !self->parent()) return;
            if (event.outcome != engine::HttpResponse::Outcome::Completed) {
                // retries_ goes 0, 1, 2, so three requests are sent in all and the third failure
                // falls through to the toast.
                if (self->retries_ < kRetries) {
                    ++self->retries_;
                    self->request();
                    return;
                }
                self->removeChildByTag(TAG::WAITING);
                utils::showToast(std::string(Language::get("HTTP_CONNECT_ERROR_NOTICE")));
                return;
            }
            self->removeChildByTag(TAG::WAITING);
            self->show(event.body);
        },
        kTimeout);
}

void LayerJJMarketHistory::show(const std::string& body) {
    engine::Node& inner = list_->innerContainer();
    inner.removeAllChildren();
    const std::vector<json> records = shop::readRecords(body);
    std::vector<const json*> rows;
    // The rows point into records, which must stay unchanged until the loop below is done.
    for (const json& r : records) rows.push_back(&r);
    display::LabelOptions look;
    look.color = kWhite;
    if (rows.empty()) {
        auto empty = display::newTTFLabel(kEmptyText, 22, look);
        empty->setName("empty");
        empty->setPosition({kListSize.width / 2, kListSize.height / 2});
        inner.addChild(empty);
        return;
    }
    // Never lower than the list, so that a few records still start at its top. Seven rows (231)
    // fit into 240; eight make 264 and scroll.
    const float height = std::max(kListSize.height, kRowHeight * static_cast<float>(rows.size()));
    list_->setInnerContainerSize({kListSize.width, height});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto row = engine::Node::create();
        row->setName("row" + std::to_string(i + 1));
        row->setContentSize({kListSize.width, kRowHeight});
        // Y grows upwards, so the first record gets the highest place: with three records the
        // height is 240 and the rows start at 207, 174 and 141.
        row->setPosition({0, height - kRowHeight * static_cast<float>(i + 1)});
        auto time = display::newTTFLabel(engine::textField(*rows[i], "addtime"), 18, look);
        time->setName("addtime");
        time->setAnchorPoint({0, 0.5f});
        time->setPosition({12, kRowHeight / 2});
        row->addChild(time);
        auto what = display::newTTFLabel(engine::textField(*rows[i], "meno"), 18, look);
        what->setName("meno");
        what->setAnchorPoint({0, 0.5f});
        what->setPosition({220, kRowHeight / 2});
        row->addChild(what);
        inner.addChild(row);
    }
}

void LayerJJMarketHistory::onOutsideTap() { removeFromParent(); }
