/*
 * Builds the lottery button with its badge and countdown, refreshes them once a second and opens
 * the lottery panel on a tap. initLotteryBtn hangs the entry on the overlay and ties a 1 s
 * interval to it, and that interval calls updateLottery. The numbers come from `lotteryInfo` and
 * `lottery` of `game`, which are read afresh on each tick. The callbacks hold the entry weakly and
 * do nothing once it is gone.
 */
#include "table/TableLottery.h"

#include <algorithm>
#include <cmath>

#include <engine/Sprite.h>

#include "framework_extend/NodeEx.h"
#include "framework_extend/display.h"
#include "game.h"
#include "table/LayerLottery.h"
#include "table/LayerTable.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"

namespace TableLottery {

namespace {

using json = nlohmann::json;

// Empty when no period data has arrived yet or the field is not a whole number.
std::optional<std::int64_t> infoField(const char* name) {
    return game.lotteryInfo.is_object() ? utils::wholeField(game.lotteryInfo, name) : std::nullopt;
}

std::int64_t myBet() { return game.lottery.is_object() ? utils::wholeField(game.lottery, "mybet").value_or(0) : 0; }

}  // namespace

std::shared_ptr<Entry> initLotteryBtn(LayerTable& tableLayer) {
    (void)tableLayer;
    if (!game.lotteryLayer) return nullptr;
    // An earlier entry is removed first. Two entries ticking together would count `deltaTime` down
    // by 2 each second.
    game.lotteryLayer->removeChildByName(kEntryName);
    auto entry = std::make_shared<Entry>();
    entry->setName(kEntryName);

    entry->button = engine::Button::create("texture/lottery/lotterybtn1.png");
    entry->button->setName("lotteryBtn");
    // The badge is placed from the button's size, so an image without a width gets 80 x 80, which
    // puts the badge at 72, 72.
    if (entry->button->contentSize().width <= 0) entry->button->setContentSize({80, 80});
    entry->button->setPosition(120, 100);
    entry->button->setTouchCallback([](engine::Widget& sender, engine::Widget::TouchEventType type) {
        using T = engine::Widget::TouchEventType;
        if (type == T::Began) sender.setOpacity(180);
        if (type == T::Ended || type == T::Canceled) sender.setOpacity(255);
    });
    // The entry owns the button and the button owns the callback; a strong pointer here would be a
    // cycle that keeps the entry alive.
    std::weak_ptr<engine::Node> weak = entry;
    entry->button->setClickCallback([weak](engine::Widget&) {
        if (auto e = std::static_pointer_cast<Entry>(weak.lock())) openPanel(*e);
    });
    entry->addChild(entry->button);

    auto badge = engine::Sprite::create("#notice.png", {30, 30});
    badge->setScale(0.7f);
    badge->setPosition(entry->button->contentSize().width - 8, entry->button->contentSize().height - 8);
    entry->badgeLabel = display::newTTFLabel(std::to_string(myBet()), 18);
    entry->badgeLabel->setAnchorPoint({0.5f, 0.5f});
    entry->badgeLabel->setPosition(badge->contentSize().width / 2, badge->contentSize().height / 2);
    badge->addChild(entry->badgeLabel);
    badge->setVisible(myBet() != 0);
    entry->button->addChild(badge, 1);
    entry->badge = badge;

    // The cap applies to this first text only: 300 shows as 120 seconds, while updateLottery
    // prints `deltaTime` uncapped.
    const double delta = static_cast<double>(infoField("deltaTime").value_or(0));
    entry->countdown = display::newTTFLabel(
        utils::timeTranslate(static_cast<std::int64_t>(std::min(delta, kFirstCap))), 16, {.color = {255, 255, 0}});
    entry->countdown->setName("lotteryCountdown");
    entry->countdown->setAnchorPoint({0.5f, 0.5f});
    entry->countdown->setPosition(120, 80);
    entry->countdown->setVisible(infoField("status") == 1);
    entry->addChild(entry->countdown);

    game.lotteryLayer->addChild(entry);
    NodeEx::setInterval(
        *entry,
        [weak] {
            if (auto e = std::static_pointer_cast<Entry>(weak.lock())) updateLottery(*e);
        },
        1);
    return entry;
}

// Without a readable `deltaTime` nothing is refreshed, the badge included.
void updateLottery(Entry& entry) {
    const auto delta = infoField("deltaTime");
    if (!delta) return;
    const std::int64_t bets = myBet();
    entry.badge->setVisible(bets != 0);
    entry.badgeLabel->setString(std::to_string(bets));
    const bool open = infoField("status") == 1;
    if (*delta <= 0 || !open) {
        entry.countdown->setVisible(false);
        entry.countdown->setString("00:00");
    } else {
        entry.countdown->setVisible(true);
        entry.countdown->setString(utils::timeTranslate(*delta));
    }
    // Counts on even while the countdown is hidden. At 1 the label still shows one second and 0 is
    // stored; the next tick hides it.
    game.lotteryInfo["deltaTime"] = *delta - 1;
}

void openPanel(Entry& entry) {
    if (!game.tipLayer) return;
    auto panel = LayerLottery::create();
    game.tipLayer->addChild(panel, 0);
    // Held weakly, so the entry does not keep a closed panel alive.
    entry.lottery = panel;
}

}  // namespace TableLottery
