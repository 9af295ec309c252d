/*
 * Builds a help screen with a column of three tabs beside a page view, and fills the page texts
 * from fixed tables. Opening runs in two stages: build() puts up the frame, version line and tabs,
 * and a delayed action then calls buildPages(). The tab group's callback goes to selectTab(),
 * which ignores presses until pages_ is set and otherwise switches the page. Both scrolling pages
 * are laid out by fill(); the rules are filled with the pages, the questions when their tab is
 * first chosen. Closing just detaches the layer from its parent.
 */
#include "hall/LayerHelp.h"
#include "hall/ListScreenFrame.h"

#include <algorithm>

#include <engine/Actions.h>
#include <engine/Director.h>
#include <engine/Sprite.h>

#include "config.h"
#include "framework_extend/display.h"
#include "utils/UserSettings.h"

namespace {

constexpr engine::Color3B kTitleInk{255, 220, 120}, kTextInk{240, 240, 240};
constexpr float kTitleSize = 22, kTextSize = 18, kRowExtra = 55;

// The default empty bounds leave the text unconstrained. With a width and a height of 0 the text
// wraps at that width and its height follows from the content, which fill() relies on to size its
// rows.
std::shared_ptr<display::TTFLabel> label(const std::string& s, float size, engine::Vec2 at, engine::Vec2 anchor,
                                         engine::Color3B colour, engine::Size bounds = {}) {
    display::LabelOptions options;
    options.color = colour;
    options.dimensions = bounds;
    auto l = display::newTTFLabel(s, size, options);
    l->setAnchorPoint(anchor);
    l->setPosition(at);
    return l;
}

}  // namespace

// The table is built on the first call and shared afterwards, so the returned reference stays
// valid for the rest of the run. Rows appear on the page in this order.
const std::vector<LayerHelp::Entry>& LayerHelp::rules() {
    static const std::vector<Entry> all = {
        {"投入底分", "每局开始前，每位玩家先投入本场的底分，底分进入奖池。"},
        {"发牌", "使用一副去掉大小王的52张牌，由庄家开始按顺序给每位玩家发三张暗牌。"},
        {"游戏", "每桌2至5人。轮到自己时可以跟注、加注、看牌、比牌、弃牌或全压。"},
        {"比牌", "第二轮起可以与其他玩家比牌，比牌时牌型相同则主动比牌的一方输。\n下注达到本场上限时，系统自动比牌。"},
        {"加注", "加注分为五档，每次加注须高于当前注额；已是最高一档或金币不足时，加注按钮不可用。"},
        {"跟注", "未看牌的玩家按当前注额跟注（闷跟）；看牌后的玩家须按当前注额的两倍跟注。"},
        {"服务费", "每局结束时，系统从赢家赢得的金币中收取一定比例作为服务费。"},
        {"胜负判定", "牌型从大到小：豹子、顺金、金花、顺子、对子、单牌。"},
        {"牌型大小", "单张从大到小：A、K、Q、J、10至2。牌型相同时依次比较最大的单张；\n"
                     "花色不同的235在遇到豹子时胜出，其余时候为最小的单牌。"},
    };
    return all;
}

const std::vector<LayerHelp::Entry>& LayerHelp::questions() {
    static const std::vector<Entry> all = {
        {"游戏会消耗很多流量吗？", "游戏每局只消耗很少的流量，建议在WiFi环境下游戏。"},
        {"进入游戏时提示网络错误怎么办？", "请检查网络连接后重新进入；如仍无法进入，请稍后再试。"},
        {"金币输光了怎么办？", "可以在商城购买金币，也可以领取每日登录奖励和任务奖励。"},
        {"充值后金币没有到账怎么办？", "请稍等片刻后重新登录；仍未到账请联系客服QQ：4001357924。"},
        {"任务奖励怎么领取？", "完成任务后在任务界面点击领取即可，每日任务每天零点重置。"},
        {"别人超时不操作怎么办？", "轮到的玩家在规定时间内没有操作，系统会自动为其弃牌。"},
    };
    return all;
}

// Entry 0 is the heading and is drawn larger; buildPages() reads it without a check, so the list
// must not become empty.
const std::vector<std::string>& LayerHelp::goldLines() {
    static const std::vector<std::string> all = {
        "如何获取金币",
        "1.在商城购买金币",
        "2.每日登录领取登录奖励",
        "3.推荐好友一起游戏（即将开放）",
        "4.在牌局中赢取金币",
        "5.完成在线任务领取奖励",
    };
    return all;
}

// build() takes a weak pointer to the layer, which works only once a shared_ptr owns it, so it
// cannot run from the constructor.
std::shared_ptr<LayerHelp> LayerHelp::create() {
    auto layer = std::make_shared<LayerHelp>();
    layer->build();
    return layer;
}

LayerHelp::LayerHelp() : engine::LayerColor(engine::Color4B{0, 0, 0, 0}) {}

void LayerHelp::build() {
    const engine::Size screen = engine::Director::instance().visibleSize();
    // The callbacks below are stored in objects the layer itself holds. Capturing a shared pointer
    // there would make a cycle and keep the layer alive after it closes, so each callback locks
    // the weak pointer and does nothing when the layer is gone.
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<LayerHelp>(weak.lock()); };
    auto chrome = hall::addListScreenFrame(*this, kTabColumn, kTitleBar, true, [self] {
        if (auto s = self()) s->closeScreen();
    });
    swallow_ = chrome.swallow;
    close_ = chrome.close;
    addChild(label("帮助", 30, {screen.width / 2, screen.height - 40}, {0.5f, 0.5f}, {255, 255, 255}), 12);

    version_ = label("当前版本:\n" + utils::getFullVersionDesc(), 16, {kTabColumn / 2, 40}, {0.5f, 0.5f},
                     {230, 230, 230}, {kTabColumn - 10, 0});
    version_->setName("version");
    addChild(version_, 50);

    tabs_ = engine::CheckBoxGroup::create(engine::CheckBoxGroup::Direction::TopToBottom);
    for (const char* caption : {"游戏规则", "常见问题", "获取金币"}) {
        auto box = engine::CheckBox::create("texture/common/listBtn_off.png", "texture/common/listBtn_on.png");
        box->setTitleText(caption);
        tabs_->addCheckBox(box);
    }
    // The group is placed by its bottom left corner: its column of tabs is centred on the tab
    // column, the first tab just under the title bar.
    tabs_->setPosition({kTabColumn / 2 - tabs_->contentSize().width / 2,
                        screen.height - kTitleBar - 10 - tabs_->contentSize().height});
    addChild(tabs_, 2);
    // The first tab is selected before the callback is attached, so this initial choice does not
    // reach selectTab().
    tabs_->setSelectedIndex(0);
    // The group counts its tabs from 0 while selectTab() counts from 1, hence the added one.
    tabs_->setSelectionCallback([self](engine::CheckBoxGroup&, int selected, int) {
        if (auto s = self()) s->selectTab(selected + 1);
    });

    runAction(engine::Sequence::create({engine::DelayTime::create(kPagesDelay), engine::CallFunc::create([self] {
                                            if (auto s = self()) s->buildPages();
                                        })}));
}

void LayerHelp::buildPages() {
    // A second call would stack another page view over the first, so existing pages end it here.
    if (pages_) return;
    const engine::Size screen = engine::Director::instance().visibleSize();
    // Under the title bar's rule: a list reaching into the bar scrolls its rows across the rule.
    const engine::Size content{screen.width - kTabColumn, screen.height - kTitleBar};
    pages_ = engine::PageView::create(content);
    pages_->setPosition({kTabColumn, 0});
    pages_->setSwipeEnabled(false);
    addChild(pages_, 11);
    rules_ = engine::ScrollView::create(content);
    rules_->setName("rules");
    questions_ = engine::ScrollView::create(content);
    questions_->setName("questions");
    auto gold = engine::Node::create();
    gold->setContentSize(content);
    gold->setName("gold");
    const float top = content.height - 20;
    const auto& lines = goldLines();
    gold->addChild(label(lines[0], 24, {20, top}, {0, 1}, kTitleInk));
    for (std::size_t i = 1; i < lines.size(); ++i)
        gold->addChild(label(lines[i], 20, {30, top - 40 - 30 * static_cast<float>(i - 1)}, {0, 1}, kTextInk));
    // The order of the pages must match the order of the tab captions, since selectTab() turns a
    // tab number straight into a page index.
    pages_->addPage(rules_);
    pages_->addPage(questions_);
    pages_->addPage(gold);
    fill(*rules_, rules());
    pages_->setCurrentPageIndex(0);
    // A tab pressed before the pages existed did nothing: the first tab is shown.
    if (tabs_->selectedIndex() != 0) tabs_->setSelectedIndex(0);
}

// Works in two passes, because a row's position depends on the height of the whole list: the first
// builds the rows and sums their heights, the second places them from the top down. Rows are added
// without clearing old ones, so each list should be filled once.
void LayerHelp::fill(engine::ScrollView& list, const std::vector<Entry>& entries) {
    const float width = list.contentSize().width;
    std::vector<engine::NodePtr> rows;
    float total = 0;
    for (const auto& [title, body] : entries) {
        // The body is created before its row because its wrapped height decides the row's. A body
        // 60 high gives a row of 115: the text spans 8 to 68, the line lies at 75 and the title
        // hangs from 107.
        auto text = label(body, kTextSize, {10, 0}, {0, 0}, kTextInk, {width - 20, 0});
        const float height = text->contentSize().height + kRowExtra;
        auto row = engine::Node::create();
        row->setContentSize({width, height});
        row->setName("entry");
        auto heading = label(title, kTitleSize, {10, height - 8}, {0, 1}, kTitleInk);
        heading->setName("title");
        row->addChild(heading);
        auto sep = engine::Sprite::create("texture/hall/helpLine.png", {width, 1});
        sep->setPosition({width / 2, height - 40});
        row->addChild(sep);
        text->setPosition({10, 8});
        text->setName("text");
        row->addChild(text);
        rows.push_back(row);
        total += height;
    }
    // The inner container is never lower than the list, so a few short rows still start at the
    // top. Two rows of 100 and 120 in a list 560 high give an inner height of 560 and positions
    // 460 and 340.
    const float inner = std::max(total, list.contentSize().height);
    list.setInnerContainerSize({width, inner});
    float y = inner;
    for (auto& row : rows) {
        y -= row->contentSize().height;
        row->setPosition({0, y});
        list.innerContainer().addChild(row);
    }
    list.jumpToTop();
}

void LayerHelp::selectTab(int tab) {
    if (!pages_ || tab < 1 || tab > 3) return;
    // The flag is set on the first visit so that returning to this tab does not add the same rows
    // again.
    if (tab == 2 && !questionsFilled_) {
        questionsFilled_ = true;
        fill(*questions_, questions());
    }
    pages_->setCurrentPageIndex(static_cast<std::size_t>(tab - 1));
}

void LayerHelp::closeScreen() {
    // Leaving the parent may drop the last outside reference; this one keeps the layer alive until
    // the function returns. Without a parent the call does nothing, so closing twice is harmless.
    auto keep = shared_from_this();
    if (parent()) removeFromParent();
}
