/*
 * Builds the drawn parts of a shop page from engine nodes and reads loosely typed JSON records for
 * them. rowList sizes a scroll view and calls the page's row maker for each object record; a maker
 * can start from rowFrame and finish with addPriceAndBuy, which uses label and pushButton. No
 * state is kept between calls, and the callbacks made here reach their own button or sprite
 * through weak pointers.
 */
#include "hall/ShopWidgets.h"

#include <algorithm>
#include <vector>

#include <engine/Json.h>
#include <engine/Sprite.h>

#include "const.h"
#include "dialog/DialogFrame.h"
#include "utils/Avatar.h"
#include "utils/PlayerValues.h"

namespace shop {

// A field that really holds 0 and one that is missing give the same result, so a caller that must
// tell them apart cannot use this.
std::int64_t whole(const nlohmann::json& record, const char* field) {
    return utils::wholeField(record, field).value_or(0);
}

std::string textOf(const nlohmann::json& record, const char* name) { return engine::textField(record, name); }

std::shared_ptr<display::TTFLabel> label(const std::string& text, float size, engine::Vec2 at, engine::Vec2 anchor,
                                         engine::Color3B colour) {
    display::LabelOptions options;
    options.color = colour;
    auto l = display::newTTFLabel(text, size, options);
    l->setAnchorPoint(anchor);
    l->setPosition(at);
    return l;
}

std::shared_ptr<engine::Button> pushButton(const std::string& image, const std::string& title, engine::Size size,
                                           const std::string& name, std::function<void()> onTap) {
    auto button = engine::Button::create(image);
    button->setScale9Enabled(true);
    button->setContentSize(size);
    if (!title.empty()) {
        button->setTitleText(title);
        button->setTitleFontSize(size.height >= 44 ? 22 : 18);
        // The common blue and orange buttons carry labels in their own label colours.
        if (image == dialog::kBlueButton) button->setTitleColor(BTN_BLUE_LAB);
        if (image == dialog::kOrangeButton) button->setTitleColor(BTN_YELLOW_LAB);
    }
    button->setName(name);
    // The button owns its touch callback; a strong pointer captured there would keep the button
    // alive for good.
    std::weak_ptr<engine::Button> weak = button;
    button->setTouchCallback([weak](engine::Widget&, engine::Widget::TouchEventType type) {
        auto b = weak.lock();
        if (!b || !b->isEnabled()) return;
        const bool held =
            type == engine::Widget::TouchEventType::Began || type == engine::Widget::TouchEventType::Moved;
        b->setOpacity(held ? 180 : 255);
    });
    // Without onTap the button still dims when touched but gets no click callback, so an empty
    // function is never called.
    if (onTap) button->setClickCallback([onTap = std::move(onTap)](engine::Widget&) { onTap(); });
    return button;
}

engine::NodePtr rowFrame(const std::string& name, engine::Size row, engine::Size margin) {
    auto node = engine::Node::create();
    node->setContentSize(row);
    node->setName(name);
    const engine::Size ground{row.width - margin.width, row.height - margin.height};
    auto back = engine::Scale9Sprite::create(kRowBackground, {}, ground);
    back->setContentSize(ground);
    back->setPosition({row.width / 2, row.height / 2});
    node->addChild(back);
    return node;
}

std::shared_ptr<engine::ScrollView> rowList(engine::Size view, const nlohmann::json& records, float rowHeight,
                                            const RowMaker& makeRow) {
    auto list = engine::ScrollView::create(view);
    // Entries that are not objects are dropped before the rows are counted, so they leave no gap
    // in the list or in the positions given to makeRow.
    std::vector<nlohmann::json> rows;
    if (records.is_array())
        for (const nlohmann::json& r : records)
            if (r.is_object()) rows.push_back(r);
    // The container is at least as high as the view, which keeps a short list at the top. With a
    // view of 400 and rows of 100, three rows give height 400 and row 1 at y 300; six rows give
    // height 600 and row 1 at y 500.
    const float height = std::max(view.height, rowHeight * static_cast<float>(rows.size()));
    list->setInnerContainerSize({view.width, height});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto row = makeRow(rows[i], i + 1, view.width);
        row->setPosition({0, height - rowHeight * static_cast<float>(i + 1)});
        list->innerContainer().addChild(row);
    }
    return list;
}

void addPriceAndBuy(engine::Node& row, const std::string& diamonds, const std::string& buyTitle,
                    std::function<void()> onBuy) {
    // The parts are placed from the row's right edge, so the row must have its content size
    // already. At width 700 the icon is at x 446, the price starts at 466 and the button is at
    // 610.
    const float width = row.contentSize().width, y = row.contentSize().height / 2;
    auto diamond = engine::Sprite::create(kDiamondIcon, {32, 32});
    diamond->setPosition({width - 254, y});
    row.addChild(diamond, 1);
    auto cost = label(diamonds + "个", 22, {width - 234, y}, {0, 0.5f}, kGoldInk);
    cost->setName("cost");
    row.addChild(cost, 1);
    auto buy = pushButton(dialog::kOrangeButton, buyTitle, {130, 50}, "buy", std::move(onBuy));
    buy->setPosition({width - 90, y});
    row.addChild(buy, 2);
}

bool completed(const engine::HttpResponse& event) {
    return event.outcome == engine::HttpResponse::Outcome::Completed && event.status == 200;
}

namespace {

void shrinkToFit(engine::Sprite& sprite, engine::Size fit) {
    const engine::Size size = sprite.contentSize();
    // A sprite without a size is left as it is, which also avoids dividing by zero.
    if (size.width <= 0 || size.height <= 0) return;
    // The 1.0 in the minimum keeps small pictures from being enlarged. A 200 by 100 picture in an
    // 80 by 80 fit gets min(1, 0.4, 0.8) = 0.4.
    sprite.setScale(std::min({1.0f, fit.width / size.width, fit.height / size.height}));
}

}  // namespace

std::shared_ptr<engine::Sprite> mallPicture(const std::string& url, engine::Size fit) {
    // The callback is made before the sprite exists, so it captures a shared holder that is filled
    // after getJJMarketImage returns. The holder's pointer is weak, so a sprite removed during the
    // download is simply skipped.
    auto shown = std::make_shared<std::weak_ptr<engine::Sprite>>();
    auto sprite = utils::getJJMarketImage(url, [shown, fit](const network::DownloadResult& r) {
        if (!r.success || r.fromCache) return;  // a stored file is shown already
        if (auto s = shown->lock()) {
            s->setTexture(r.path);
            shrinkToFit(*s, fit);
        }
    });
    *shown = sprite;
    shrinkToFit(*sprite, fit);
    return sprite;
}

}  // namespace shop
