/*
 * Runs broadcast texts, one at a time, through a bar with a clipped label. The kinds share one
 * path and differ only in the row that lookOf() picks. create() builds the nodes; update() stores
 * the record, then sets, measures and places the text; afterShown() queues what follows, using the
 * width left in width_. Waiting, scrolling, clearing and hiding all run as actions on the label,
 * so stopping that label's actions cancels everything pending for the old text.
 */
#include "broadcast/WidgetBroadCast.h"

#include <cmath>
#include <ctime>

#include <engine/Actions.h>
#include <engine/ClippingNode.h>
#include <engine/Director.h>
#include <engine/Sprite.h>
#include <engine/TouchDispatcher.h>

#include "GlobalFunction.h"
#include "MainLayer.h"
#include "game.h"
#include "utils/Broadcast.h"

namespace {

// Inert draws the horn but adds no touch listener; None leaves out the sprite as well.
enum class Horn { Opens, Inert, None };
enum class Afterwards { ClearWhenQueueEmpty, Hide, Loop };

struct TickerLook {
    float bar;
    float area;
    Horn horn;
    Afterwards afterwards;
    double shortHold;    // seconds a text that fits stands before `afterwards` (not for Loop)
    double afterScroll;  // seconds after a long text left
    bool startsVisible;
    bool stampsTime;
};

// The numeric value of Kind is the index, so the rows must stay in the order Lobby, SlotMachine,
// Table, and a new kind needs its own row.
const TickerLook& lookOf(WidgetBroadCast::Kind kind) {
    static const TickerLook looks[] = {
        {600, 550, Horn::Opens, Afterwards::ClearWhenQueueEmpty, 3, 1, true, true},  // lobby
        {460, 410, Horn::Inert, Afterwards::Loop, 0, 0, true, false},                // slot machine
        {400, 380, Horn::None, Afterwards::Hide, 5, 1, false, false},                // card table
    };
    return looks[static_cast<int>(kind)];
}

constexpr float kBarHeight = 36;
constexpr float kMargin = 5;

}  // namespace

std::shared_ptr<WidgetBroadCast> WidgetBroadCast::create(Kind kind) {
    auto ticker = std::make_shared<WidgetBroadCast>(kind);
    ticker->build();
    return ticker;
}

WidgetBroadCast::WidgetBroadCast(Kind kind) : kind_(kind) {}

float WidgetBroadCast::barWidth() const { return lookOf(kind_).bar; }
float WidgetBroadCast::textAreaWidth() const { return lookOf(kind_).area; }
const std::string& WidgetBroadCast::text() const {
    static const std::string none;
    return label_ ? label_->string() : none;
}
float WidgetBroadCast::textX() const { return label_ ? label_->position().x : 0; }

void WidgetBroadCast::build() {
    // label_ doubles as the built mark: update() calls this too, and a second run would add
    // another bar and label.
    if (label_) return;
    const TickerLook& look = lookOf(kind_);
    setContentSize({look.bar, kBarHeight});
    setAnchorPoint({0.5f, 0.5f});
    setVisible(look.startsVisible);

    // Stretched as a 9-slice: its ends keep their shape at any bar length.
    auto bar = engine::Scale9Sprite::create(kBarImage, {}, {look.bar, kBarHeight});
    bar->setPosition({look.bar / 2, kBarHeight / 2});
    addChild(bar, 0);

    if (look.horn != Horn::None) {
        auto horn = engine::Sprite::create(kHornImage);
        // Centres the horn in the strip left of the text area; for the lobby (600 - 550 - 5) / 2 =
        // 22.5.
        horn->setPosition({(look.bar - look.area - kMargin) / 2, kBarHeight / 2});
        addChild(horn, 1);
    }

    auto area = engine::ClippingNode::create();
    area->setContentSize({look.area, kBarHeight});
    area->setPosition({look.bar - look.area - kMargin, 0});
    addChild(area, 2);
    label_ = engine::Label::create("", "", kFontSize);
    // Anchored at the left edge, so x is where the text begins and -width_ is where it has just
    // left the area.
    label_->setAnchorPoint({0, 0.5f});
    label_->setPosition({0, kBarHeight / 2});
    area->addChild(label_);

    if (look.horn == Horn::Opens) {
        // The bar hands the touch on to what lies below it.
        auto listener = engine::TouchListener::create();
        listener->swallow = false;
        listener->onBegan = [](const engine::Touch&) {
            if (game.curLayer) game.curLayer->showBroadRecord();
            return false;
        };
        addTouchListener(listener);
    }
}

void WidgetBroadCast::update(const nlohmann::json& record) {
    build();  // a ticker made without create()
    const TickerLook& look = lookOf(kind_);
    record_ = record;
    if (record.is_object()) {
        if (auto it = record.find("displaytime"); it != record.end() && it->is_number())
            game.displaytime = it->get<double>();
        // Only the stored copy is stamped; the caller's record, from which the text is read below,
        // stays unchanged.
        if (look.stampsTime) record_["broadcastTime"] = static_cast<std::int64_t>(std::time(nullptr));
    }
    if (!look.startsVisible) setVisible(true);

    // A clear or hide still pending from the last text would otherwise hit the new one, and an
    // unfinished move would shift it.
    label_->stopAllActions();
    const utils::BroadcastContent content = utils::getBroadcastContentByBrocadcast(record);
    color_ = content.color;
    label_->setColor(content.color);
    label_->setString(content.text);
    ++shown_;

    // Measured after setString(), since the width belongs to the new text. A width equal to the
    // area still fits: in the lobby 550 stands at x 0, while 551 scrolls.
    width_ = std::round(label_->contentSize().width);
    if (width_ <= look.area) {
        label_->setPositionX((look.area - width_) / 2);
        afterShown(false);
        return;
    }
    label_->setPositionX(0);
    afterShown(true);
}

// Callbacks hold a weak pointer so that a pending action doesn't keep the ticker alive.
// shared_from_this() needs the ticker to be owned by a shared_ptr, as create() makes it. A lobby
// text 600 wide takes 1.5 s of waiting, 600 / 30 = 20 s of moving and 1 s of hold before the
// clearing step.
void WidgetBroadCast::afterShown(bool scrolled) {
    const TickerLook& look = lookOf(kind_);
    std::weak_ptr<WidgetBroadCast> weak = std::static_pointer_cast<WidgetBroadCast>(shared_from_this());
    std::vector<engine::FiniteTimeActionPtr> steps;
    if (scrolled) {
        steps.push_back(engine::DelayTime::create(kScrollWait));
        steps.push_back(engine::MoveBy::create(width_ / kSpeed, {-width_, 0}));
    }
    switch (look.afterwards) {
        case Afterwards::Loop: {
            if (!scrolled) return;
            // One lap runs from the area's right edge until the text is gone on the left: a text
            // 500 wide in the 410 area moves 910 points in about 30.3 s.
            const float run = width_ + look.area;
            auto again = engine::Sequence::create({
                engine::CallFunc::create([weak, look] {
                    if (auto self = weak.lock()) self->label_->setPositionX(look.area);
                }),
                engine::MoveBy::create(run / kSpeed, {-run, 0}),
            });
            auto first = engine::Sequence::create(std::move(steps));
            // The first pass starts at x 0 and includes the wait, so it can't be part of the
            // repeated lap; the endless action starts only once that pass has ended.
            label_->runAction(engine::Sequence::create({first, engine::CallFunc::create([weak, again] {
                if (auto self = weak.lock()) self->label_->runAction(engine::RepeatForever::create(again));
            })}));
            return;
        }
        case Afterwards::ClearWhenQueueEmpty:
            steps.push_back(engine::DelayTime::create(scrolled ? look.afterScroll : look.shortHold));
            steps.push_back(engine::CallFunc::create([weak] {
                auto self = weak.lock();
                // With more broadcasts queued the text is left in place, to be replaced by the
                // next update().
                if (self && GlobalFunction::queue().empty()) self->label_->setString("");
            }));
            break;
        case Afterwards::Hide:
            steps.push_back(engine::DelayTime::create(scrolled ? look.afterScroll : look.shortHold));
            steps.push_back(engine::CallFunc::create([weak] {
                // Hides the whole ticker but keeps the label's string, so text() still returns it;
                // the next update() makes the bar visible again.
                if (auto self = weak.lock()) self->setVisible(false);
            }));
            break;
    }
    label_->runAction(engine::Sequence::create(std::move(steps)));
}

std::shared_ptr<TableBroadCast> TableBroadCast::create() {
    auto ticker = std::make_shared<TableBroadCast>();
    ticker->build();
    return ticker;
}

void TableBroadCast::addToTable() {
    // Does nothing without a broadcast layer, and a ticker already held is kept, so repeated calls
    // don't stack bars.
    if (game.tableBroad || !game.broadLayer) return;
    auto ticker = create();
    const engine::Size size = engine::Director::instance().visibleSize();
    // Below the table's stake lines at the top, above the pot.
    ticker->setPosition({size.width / 2, size.height - 80});
    game.broadLayer->addChild(ticker, 98);
    game.tableBroad = ticker;
}
