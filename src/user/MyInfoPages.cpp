/*
 * Builds two detached node trees from the JSON handed in and keeps nothing between calls;
 * attaching the returned page is the caller's part. giftPage reads the player record through
 * giftCount and names the count labels through giftCountName, so a caller can find a label again.
 * messagePage turns mails into texts through mailText and mailTag, then measures every row before
 * placing one, because the scroll height depends on their sum.
 */
#include "user/MyInfoPages.h"

#include <algorithm>
#include <vector>

#include <engine/Button.h>
#include <engine/ScrollView.h>
#include <engine/Sprite.h>

#include "dialog/DialogFrame.h"
#include "engine/Json.h"
#include "framework_extend/display.h"
#include "user/LayerInteractive.h"
#include "utils/PlayerValues.h"
#include "const.h"

using nlohmann::json;

namespace myinfo_pages {

namespace {

constexpr engine::Color3B kCaption{240, 190, 90};
constexpr engine::Color3B kWhite{255, 255, 255};
constexpr float kSlotGap = 120, kMailFont = 16, kListMargin = 20, kTextInset = 30;

struct TagRow {
    std::int64_t type;
    const char* tag;
};
constexpr TagRow kTags[] = {{2, "【充值】"}, {3, "【充值】"}, {4, "【钱包】"}, {5, "【售卖】"}};
constexpr const char* kOtherTag = "【通知】";


std::shared_ptr<display::TTFLabel> label(const std::string& text, float size, engine::Color3B colour,
                                         engine::Size bounds = {}) {
    display::LabelOptions look;
    look.color = colour;
    look.dimensions = bounds;
    return display::newTTFLabel(text, size, look);
}

std::shared_ptr<engine::Button> pageButton(const char* image, const std::string& title, const std::string& name,
                                           std::function<void()> action) {
    auto b = engine::Button::create(image);
    b->setScale9Enabled(true);
    b->setContentSize({130, 46});
    b->setTitleText(title);
    b->setTitleFontSize(20);
    // The light blue and yellow faces carry their buttons' dark label colours.
    b->setTitleColor(std::string(image) == dialog::kOrangeButton ? BTN_YELLOW_LAB : BTN_BLUE_LAB);
    b->setName(name);
    // The button keeps the moved action. It is tested before the call because calling an empty
    // std::function throws, so a member of GiftActions may stay unset.
    b->setClickCallback([action = std::move(action)](engine::Widget&) {
        if (action) action();
    });
    return b;
}

}  // namespace

std::int64_t giftCount(const json& player, int giftId) {
    if (!player.is_object() || giftId < 1) return 0;
    auto gifts = player.find("gift");
    // Ids count from 1 and the array from 0, so id 5 needs five entries and reads index 4. A
    // shorter list gives 0 instead of an index past its end.
    if (gifts == player.end() || !gifts->is_array() || static_cast<std::size_t>(giftId) > gifts->size()) return 0;
    return engine::wholeNumberAs<std::int64_t>((*gifts)[static_cast<std::size_t>(giftId - 1)]).value_or(0);
}

std::string giftCountName(int giftId) { return "giftCount" + std::to_string(giftId); }

engine::NodePtr giftPage(engine::Size size, const json& player, GiftActions actions) {
    auto page = engine::Node::create();
    page->setContentSize(size);
    page->setName("property");
    auto title = label(kGiftTitle, 24, kCaption);
    title->setAnchorPoint({0.5f, 0.5f});
    title->setPosition({size.width / 2, size.height - 40});
    page->addChild(title, 3);

    // Starting two gaps left of the centre puts id 3 in the middle: at width 800, left is 400 -
    // 240 = 160 and the slots stand at 160, 280, 400, 520 and 640.
    const float left = size.width / 2 - 2 * kSlotGap, y = size.height / 2 + 40;
    for (int id = 1; id <= 5; ++id) {
        const float x = left + (id - 1) * kSlotGap;
        auto slot = engine::Scale9Sprite::create(kGiftSlot, {16, 16, 16, 16}, {104, 140});
        slot->setPosition({x, y});
        slot->setName("giftSlot" + std::to_string(id));
        page->addChild(slot, 2);
        auto picture = engine::Sprite::create(LayerInteractive::giftPicture(id), {80, 80});
        // Fits the picture to a width of 80, so one 160 wide is scaled by 0.5. The test avoids a
        // division by zero when the picture has no width.
        if (picture->contentSize().width > 0) picture->setScale(80 / picture->contentSize().width);
        picture->setPosition({x, y + 20});
        page->addChild(picture, 3);
        auto count = label(std::to_string(giftCount(player, id)), 20, kWhite);
        count->setAnchorPoint({0.5f, 0.5f});
        count->setPosition({x, y - 45});
        count->setName(giftCountName(id));
        page->addChild(count, 3);
    }
    auto clear = pageButton(dialog::kBlueButton, kClearEggs, "clearEggs", std::move(actions.clearEggs));
    clear->setPosition({size.width / 2 - 100, y - 130});
    page->addChild(clear, 3);
    auto sell = pageButton(dialog::kOrangeButton, kSellGifts, "sellGifts", std::move(actions.sellGifts));
    sell->setPosition({size.width / 2 + 100, y - 130});
    page->addChild(sell, 3);
    return page;
}

std::string mailTag(std::int64_t type) {
    for (const TagRow& row : kTags)
        if (row.type == type) return row.tag;
    return kOtherTag;
}

std::string mailText(const json& mail) {
    // A missing type reads as 0, which no row of kTags holds, so such a mail gets kOtherTag.
    const std::int64_t type = utils::wholeField(mail, "type").value_or(0);
    return mailTag(type) + engine::textField(mail, "recvTime") + "  " + engine::textField(mail, "content");
}

engine::NodePtr messagePage(engine::Size size, const json& mails) {
    auto page = engine::Node::create();
    page->setContentSize(size);
    page->setName("messages");
    const engine::Size view{size.width - 2 * kListMargin, size.height - 2 * kListMargin};
    auto list = engine::ScrollView::create(view);
    list->setName("mailList");
    list->setPosition({kListMargin, kListMargin});
    page->addChild(list, 3);

    std::vector<engine::NodePtr> rows;
    float total = 0;
    const std::size_t shown = mails.is_array() ? std::min(mails.size(), kMailRows) : 0;
    for (std::size_t i = 0; i < shown; ++i) {
        auto text = label(mailText(mails[i]), kMailFont, kWhite, {view.width - kTextInset, 0});
        text->setAnchorPoint({0, 0});
        text->setPosition({kTextInset / 2, 10});
        text->setName("text");
        auto row = engine::Node::create();
        // The extra 18 leaves 10 below the text, where the line lies at 2, and 8 above it: a text
        // 20 high makes a row of 38.
        row->setContentSize({view.width, text->height() + 18});
        row->setName("mail" + std::to_string(i));
        row->addChild(text);
        auto line = engine::Sprite::create(kMailLine, {view.width, 2});
        line->setScaleX(line->contentSize().width > 0 ? view.width / line->contentSize().width : 1);
        line->setPosition({view.width / 2, 2});
        row->addChild(line);
        total += row->contentSize().height;
        rows.push_back(row);
    }
    // Never lower than the view, so a short list hangs from the top. Three rows of 38 in a view
    // 400 high give height 400 and rows at 362, 324 and 286.
    const float height = std::max(total, view.height);
    list->setInnerContainerSize({view.width, height});
    float y = height;
    for (auto& row : rows) {
        y -= row->contentSize().height;
        row->setPosition({0, y});
        list->innerContainer().addChild(row);
    }
    // Brings the container's top edge to the view's: height 600 in a view of 400 gives -200 and
    // shows mail0 first, while a short list gives 0.
    list->setInnerContainerPosition({0, view.height - height});
    return page;
}

}  // namespace myinfo_pages
