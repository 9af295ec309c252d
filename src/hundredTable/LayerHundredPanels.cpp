/*
 * Builds the table's popups for the settlement, the banker queue, the reward pool, the players
 * without a seat and the trend chart, all on HundredPanel, which supplies labels, a close button
 * and the link to the table. Four of them draw from JSON that the table has stored, while the list
 * of seatless players fills itself page by page from a network listener that it must also remove.
 * The creators for the settlement, the queue and the seatless list put the popup on the tip layer
 * and give nullptr without one; those for the pool and the chart leave the adding to the caller.
 */
#include "hundredTable/LayerHundredPanels.h"

#include <algorithm>
#include <vector>

#include <engine/Json.h>
#include <engine/Label.h>
#include <engine/Sprite.h>

#include "game.h"
#include "hundredTable/LayerHundredTable.h"
#include "net/NET_BANKERROOM_CONFIG.h"
#include "net/Net.h"
#include "framework_extend/StringHelpers.h"
#include "utils/Avatar.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"
#include "const.h"

using json = nlohmann::json;

namespace {

std::string textOf(const json& record, const char* field) {
    const auto it = record.is_object() ? record.find(field) : record.end();
    if (it == record.end() || !it->is_string()) return "";
    const std::string& s = it->get_ref<const std::string&>();
    // Without a NUL, find gives npos and substr keeps the whole text.
    return s.substr(0, s.find('\0'));  // fixed-width texts end at their first NUL
}

// A missing amount counts as 0, so an incomplete record can still be drawn.
std::int64_t amountOf(const json& record, const char* field) { return utils::wholeField(record, field).value_or(0); }

constexpr engine::Color3B kWhite{70, 40, 20};  // ink on the light popup box
constexpr engine::Color3B kGold{255, 221, 62};
constexpr const char* kDarkPlate = "texture/common/player_tip.png";  // for light text on the light box

// A dark plate under a label, the label's size and a margin, so light text reads on a light box.
void plateUnder(engine::Node& parent, const display::TTFLabel& label, engine::Vec2 centre, int z) {
    // The size is read once, so the label must already have its final text. The margin is 7 at
    // each side and 4 above and below: a label of 60 by 20 gets a plate of 74 by 28.
    auto plate = engine::Scale9Sprite::create(kDarkPlate, {}, {label.width() + 14, label.height() + 8});
    plate->setAnchorPoint({0.5f, 0.5f});
    plate->setPosition(centre);
    parent.addChild(plate, z);
}
constexpr engine::Color3B kTitle{170, 70, 0};

}  // namespace

// ---------------------------------------------------------------------------------------------

HundredPanel::HundredPanel(const std::shared_ptr<LayerHundredTable>& parent, engine::Size box, const char* name)
    : DialogFrame(150, box), parent_(parent) {
    setName(name);
}

// Adds the label at z 2, which leaves z 1 free for a dark plate beneath it, and returns it so that
// the caller can name it or read its size.
std::shared_ptr<display::TTFLabel> HundredPanel::text(const std::string& s, float size, engine::Vec2 at,
                                                      engine::Color3B colour, engine::Vec2 anchor) {
    auto label = display::newTTFLabel(s, size, {.color = colour});
    label->setAnchorPoint(anchor);
    label->setPosition(at);
    addChild(label, 2);
    return label;
}

// The button stands 20 in from the box's upper right corner, at +220 and +160 from the centre for
// a box of 480 by 360. The step is moved into the click callback, so it lives as long as the
// button needs it.
std::shared_ptr<engine::Button> HundredPanel::closeButton(std::function<void()> step) {
    auto button = engine::Button::create("texture/common/closeBtn.png");
    button->setName("closeBtn");
    const engine::Size b = box()->contentSize();
    button->setPosition(centre().x + b.width / 2 - 20, centre().y + b.height / 2 - 20);
    button->setClickCallback([this, step = std::move(step)](engine::Widget&) { act(step); });
    addChild(button, 3);
    return button;
}

// --- settlement ------------------------------------------------------------------------------

std::shared_ptr<LayerHundredJS> LayerHundredJS::create(const std::shared_ptr<LayerHundredTable>& parent) {
    if (!game.tipLayer) return nullptr;
    auto popup = std::make_shared<LayerHundredJS>(parent);
    game.tipLayer->addChild(popup, kZ);
    return popup;
}

LayerHundredJS::LayerHundredJS(const std::shared_ptr<LayerHundredTable>& parent)
    : HundredPanel(parent, {460, 340}, "LayerHundredJS") {
    // A copy taken once, so later changes to the table's jsData do not reach an open popup.
    // Without a table it is null: the amounts read as 0 and there are no player lines.
    const json data = parent ? parent->jsData : json();
    const engine::Vec2 c = centre();
    // A round the own player had no part in shows no own result, only the others'.
    if (!parent || parent->jsOwnResult) {
        const std::int64_t own = amountOf(data, "changeVm");
        // A result of exactly 0 counts as won and shows the win banner.
        const bool won = own >= 0;
        auto banner = engine::Sprite::create(
            won ? "texture/hundredTable/balance/win.png" : "texture/hundredTable/balance/lose.png", {300, 70});
        banner->setName(won ? "winBanner" : "loseBanner");
        banner->setPosition(c.x, c.y + 120);
        addChild(banner, 1);
        text(won ? "你赢了" : "你输了", 22, {c.x - 90, c.y + 70}, kTitle);
        text(utils::transNumber4(own), 22, {c.x + 10, c.y + 70}, kTitle)->setName("ownAmount");
        text("金币", 22, {c.x + 100, c.y + 70}, kTitle);
    }
    text("庄家获得：" + utils::transNumber4(amountOf(data, "bankerChangeVm")) + "金币", 18, {c.x, c.y + 30}, kWhite)
        ->setName("bankerLine");
    // Every player's line, 35 points apart; more than the box holds scroll.
    std::vector<std::string> lines;
    const json list = data.is_object() ? data.value("playJSList", json::array()) : json::array();
    for (const json& entry : list)
        if (entry.is_object())
            lines.push_back(textOf(entry, "nickname") + ":" + utils::transNumber4(amountOf(entry, "changeVm")) + "金币");
    const engine::Size view{420, kLineStep * kLinesShown};
    auto rows = engine::ScrollView::create(view);
    rows->setName("jsLines");
    // Chosen so that the first line's centre falls at c.y - 10 whatever the view's height: the
    // view's upper edge lies half a step above that point, and the first label half a step below
    // the edge.
    rows->setPosition(c.x - view.width / 2, c.y - 10 + kLineStep / 2 - view.height);
    // Never less than the view, so a few lines start at the top instead of the bottom; ten lines
    // at 35 need 350.
    const float height = std::max(view.height, kLineStep * static_cast<float>(lines.size()));
    rows->setInnerContainerSize({view.width, height});
    float y = height - kLineStep / 2;
    for (const std::string& line : lines) {
        auto label = display::newTTFLabel(line, 16, {.color = {73, 19, 19}});
        label->setName("jsLine");
        label->setPosition(view.width / 2, y);
        rows->innerContainer().addChild(label);
        y -= kLineStep;
    }
    addChild(rows, 2);
}

void LayerHundredJS::onOutsideTap() {
    // Makes the table forget the popup before it closes, so that balance does not go on pointing
    // at a closed one.
    if (auto t = table()) t->balance = nullptr;
    close();
}

// --- banker queue ----------------------------------------------------------------------------

std::shared_ptr<LayerHundredList> LayerHundredList::create(const std::shared_ptr<LayerHundredTable>& parent) {
    if (!game.tipLayer) return nullptr;
    auto dialog = std::make_shared<LayerHundredList>(parent);
    game.tipLayer->addChild(dialog, kZ);
    return dialog;
}

LayerHundredList::LayerHundredList(const std::shared_ptr<LayerHundredTable>& parent)
    : HundredPanel(parent, {480, 360}, "LayerHundredList") {
    const engine::Vec2 c = centre();
    auto title = engine::Sprite::create("texture/hundredTable/banker_title.png", {200, 40});
    title->setPosition(c.x, c.y + 150);
    addChild(title, 1);
    text("上庄条件:5000w", 16, {c.x - 110, c.y + 115}, kTitle);
    text("自动下庄:低于3000w", 16, {c.x + 100, c.y + 115}, kTitle);
    closeButton([this] { hide(); });
    rows_ = engine::ScrollView::create({440, 37 * 5});
    rows_->setName("bankerRows");
    rows_->setPosition(c.x - 220, c.y - 85);
    addChild(rows_, 1);
    // Comes last because it fills rows_, which must exist by then, and also puts the first button
    // on the box.
    showRecord();
}

// Rebuilds everything from the table's onBankerData and can run as often as that data changes. The
// old rows, the count and the queued flag are reset first, so nothing carries over from the last
// drawing; without a table or an array the list is simply empty and the button offers to apply.
void LayerHundredList::showRecord() {
    auto t = table();
    engine::Node& inner = rows_->innerContainer();
    inner.removeAllChildren();
    queued_ = false;
    rowCount_ = 0;
    const json list = t && t->onBankerData.is_array() ? t->onBankerData : json::array();
    const float width = rows_->contentSize().width, view = rows_->contentSize().height;
    const float total = kRowHeight * static_cast<float>(list.size());
    rows_->setInnerContainerSize({width, std::max(total, view)});
    // Rows are placed downward from here. Using at least the view height puts a short queue at the
    // top of the view.
    float top = std::max(total, view);
    const auto me = utils::ownUid();
    for (const json& e : list) {
        if (!e.is_object()) continue;
        top -= kRowHeight;
        // The number shown counts drawn rows, not places in the data, so a skipped entry leaves no
        // gap in the numbering.
        ++rowCount_;
        auto row = engine::Node::create();
        row->setName("bankerRow");
        row->setPosition(0, top);
        // Left-aligned at x and centred in the row's height, so texts of different lengths still
        // line up in columns.
        auto cell = [&](const std::string& s, float x) {
            auto l = display::newTTFLabel(s, 16, {.color = kWhite});
            l->setAnchorPoint({0, 0.5f});
            l->setPosition(x, kRowHeight / 2);
            row->addChild(l);
        };
        cell(std::to_string(rowCount_), 10);
        cell(textOf(e, "nickname"), 50);
        auto vip = engine::Sprite::create("texture/vip/VIP" + std::to_string(amountOf(e, "vip")) + ".png", {40, 20});
        vip->setPosition(210, kRowHeight / 2);
        row->addChild(vip);
        cell(std::to_string(amountOf(e, "vm")), 250);
        // An entry without the flag counts as not being the banker.
        if (e.value("isbanker", false)) {
            auto mark = engine::Sprite::create("texture/hundredTable/banker_mark.png", {30, 30});
            mark->setName("bankerMark");
            mark->setPosition(width - 25, kRowHeight / 2);
            row->addChild(mark);
        }
        // As with the seats, the own uid must be known first, or an entry without a uid would
        // match it as a second empty optional.
        if (me && utils::wholeField(e, "uid") == me) queued_ = true;
        inner.addChild(row);
    }
    if (total > view)
        rows_->jumpToBottom();
    else
        rows_->jumpToTop();
    // Put on the box and not into the scrolled content, so it stays in place while the rows move.
    // It comes after the loop because only then is it known whether the own player is in the
    // queue.
    putButton(*box(), queued_);
}

// Removing the old button by name leaves one at a time, so a second call swaps apply for leave.
// The callback keeps only the leave flag, not the panel, and looks up the own uid at the tap,
// sending 0 if it is unknown. A tap does not change the button; the next showRecord() does.
void LayerHundredList::putButton(engine::Node& node, bool leave) {
    node.removeChildByName("sendBtn");
    auto button = engine::Button::create(dialog::kOrangeButton);
    button->setScale9Enabled(true);
    button->setContentSize({150, 50});
    button->setName("sendBtn");
    button->setTitleText(leave ? kLeaveText : kApplyText);
    button->setTitleFontSize(20);
    button->setTitleColor(BTN_YELLOW_LAB);
    button->setPosition(node.contentSize().width / 2, 35);
    button->setClickCallback([leave](engine::Widget&) {
        const std::int64_t uid = utils::ownUid().value_or(0);
        if (leave)
            ::Net.applyBankerDownReq(uid);
        else
            ::Net.applyBankerReq(uid);
    });
    node.addChild(button, 2);
}

// These two put a fixed button on a node of the caller's choice, whatever queued_ says.
void LayerHundredList::addSendBtn(engine::Node& node) { putButton(node, false); }
void LayerHundredList::addSend2Btn(engine::Node& node) { putButton(node, true); }

// --- reward pool ------------------------------------------------------------------------------

std::shared_ptr<LayerHundredPool> LayerHundredPool::create(const std::shared_ptr<LayerHundredTable>& parent) {
    // Not added to any layer here: the caller has to add it before it can show.
    return std::make_shared<LayerHundredPool>(parent);
}

LayerHundredPool::LayerHundredPool(const std::shared_ptr<LayerHundredTable>& parent)
    : HundredPanel(parent, {460, 320}, "LayerHundredPool") {
    // The defaults below replace only data that is no object at all. An object with gaps is not
    // filled up from them: its missing amounts show as 0 and its missing shares as empty texts.
    json data = parent && parent->poolData.is_object() ? parent->poolData : json();
    if (!data.is_object())
        data = {{"poolvm", 0}, {"lastvm", 0}, {"uid", 0}, {"nickname", ""}, {"avatar", ""},
                {"per1", "30%"}, {"per2", "40%"}, {"per3", "50%"}};
    const engine::Vec2 c = centre();
    auto digits = [&](std::int64_t v, engine::Vec2 at, const char* name) {
        // The digit picture is indexed from the character '0', and a minus sign comes before that,
        // so a negative amount is raised to 0 first.
        auto label = engine::LabelAtlas::create(std::to_string(std::max<std::int64_t>(0, v)), kDigits, 30, 32, '0');
        label->setName(name);
        label->setAnchorPoint({0.5f, 0.5f});
        label->setPosition(at);
        addChild(label, 2);
    };
    digits(amountOf(data, "poolvm"), {c.x, c.y + 100}, "poolTotal");
    digits(amountOf(data, "lastvm"), {c.x + 60, c.y + 30}, "lastWin");
    // Passes a small new record instead of the pool data, so the avatar text is cut at its first
    // NUL before it is used.
    auto icon = utils::getTablePlayerIcon(utils::AvatarRecord::of({{"uid", amountOf(data, "uid")}, {"avatar", textOf(data, "avatar")}}));
    if (icon) {
        // Brings the icon to a width of 60; one without a width keeps its scale, to avoid dividing
        // by 0.
        if (icon->contentSize().width > 0) icon->setScale(60 / icon->contentSize().width);
        icon->setPosition(c.x - 150, c.y + 30);
        addChild(icon, 2);
    }
    auto winner = text(textOf(data, "nickname"), 18, {c.x - 150, c.y - 15}, kGold);
    winner->setName("winnerName");
    // An empty name would still get a bare plate 14 wide from the margin alone, so it gets none.
    if (!winner->string().empty()) plateUnder(*this, *winner, winner->position(), 1);
    // The three shares stand 120 apart, at -120, 0 and 120 from the centre.
    float x = c.x - 120;
    for (const char* per : {"per1", "per2", "per3"}) {
        auto share = text(textOf(data, per), 22, {x, c.y - 80}, kGold);
        share->setName(per);
        plateUnder(*this, *share, share->position(), 1);
        x += 120;
    }
    closeButton([this] { close(); });
}

// --- players without a seat -----------------------------------------------------------------------

std::shared_ptr<LayerOffsitPlayer> LayerOffsitPlayer::create(const std::shared_ptr<LayerHundredTable>& parent) {
    if (!game.tipLayer) return nullptr;
    auto list = std::make_shared<LayerOffsitPlayer>(parent);
    game.tipLayer->addChild(list, kZ);
    return list;
}

LayerOffsitPlayer::LayerOffsitPlayer(const std::shared_ptr<LayerHundredTable>& parent)
    : HundredPanel(parent, {460, 360}, "LayerOffsitPlayer") {
    const engine::Vec2 c = centre();
    auto title = engine::Sprite::create("texture/hundredTable/offsit_title.png", {200, 40});
    title->setPosition(c.x, c.y + 150);
    addChild(title, 1);
    countLabel_ = text("当前无座玩家共计0人", 18, {c.x, c.y + 115}, kWhite);
    countLabel_->setName("offsitCount");
    // A view of 260 shows four rows of 65, each holding up to two players.
    list_ = engine::ScrollView::create({420, 65 * 4});
    list_->setName("offsitRows");
    list_->setPosition(c.x - 210, c.y - 160);
    addChild(list_, 1);
    // Only a touch left of the list, above it or below it closes; the right edge does not.
    setInsideArea(engine::Rect(c.x - 210, c.y - 160, 10'000, 260), OutsideRule::AnyEventOutside);
    closeButton([this] { closeList(); });
    // Registered last, because onPage() writes to the count label and the list made above. The
    // callback holds a bare this, so it must be removed before the panel is destroyed.
    listener_ = ::Net.addEventListener(NET_BANKERROOM_CONFIG::OFFSITPLAYER, [this](const json& page) { onPage(page); });
}

LayerOffsitPlayer::~LayerOffsitPlayer() {
    // Covers a panel destroyed without closeList(), which sets listener_ to 0 so that a listener
    // already removed is not removed again here.
    if (listener_) ::Net.removeEventListener(listener_);
}

// Pages add up: rowNodes_, inRow_ and count_ carry over from one to the next, and index 1 starts
// afresh. If page 1 brings three players, they fill one row and half of a second; two more on page
// 2 complete that row and open a third, and the count reads 5.
void LayerOffsitPlayer::onPage(const json& page) {
    if (!page.is_object()) return;
    // A page without an index is not taken for the first one, so its players are appended.
    if (utils::wholeField(page, "index") == 1) {
        list_->innerContainer().removeAllChildren();
        rowNodes_.clear();
        inRow_ = 0;
        count_ = 0;
    }
    const json players = page.value("playerDatas", json::array());
    count_ += static_cast<std::int64_t>(players.is_array() ? players.size() : 0);
    countLabel_->setString("当前无座玩家共计" + std::to_string(count_) + "人");
    for (const json& p : players) {
        if (!p.is_object()) continue;
        // A new row opens only when there is none yet or the last one holds two, so a half-filled
        // row is completed by the next player, even one from a later page.
        if (rowNodes_.empty() || inRow_ == 2) {
            auto row = engine::Node::create();
            row->setName("offsitRow");
            rowNodes_.push_back(row);
            list_->innerContainer().addChild(row);
            inRow_ = 0;
        }
        engine::Node& row = *rowNodes_.back();
        // The second player of a row starts at 210, half of the list's width of 420.
        const float x = inRow_ == 0 ? 0 : 210;
        auto icon = utils::getTablePlayerIcon(utils::AvatarRecord::of({{"gender", 1}, {"avatar", textOf(p, "headerpic")}}));
        if (icon) {
            icon->setScale(0.42f);
            icon->setPosition(x + 30, kRowHeight / 2);
            row.addChild(icon);
        }
        auto coin = engine::Sprite::create("texture/hundredTable/coin.png", {20, 20});
        coin->setPosition(x + 70, kRowHeight / 2 - 12);
        row.addChild(coin);
        auto gold = display::newTTFLabel(utils::transNumber4(amountOf(p, "gold")), 16, {.color = {255, 230, 145}});
        gold->setAnchorPoint({0, 0.5f});
        gold->setPosition(x + 85, kRowHeight / 2 - 12);
        // The gold text is anchored at its left end but a plate is placed by its centre, hence the
        // added half width: a text 40 wide at x 85 gets its plate centred at 105. The plate goes
        // in before the text, which puts it beneath.
        plateUnder(row, *gold, {x + 85 + gold->width() / 2, kRowHeight / 2 - 12}, 0);
        row.addChild(gold);
        // One line of the 90-point name box: a longer name is shortened, not wrapped onto the gold line.
        auto name = display::newTTFLabel(stringex::getShortName(textOf(p, "nickname"), 10, std::nullopt), 16,
                                         {.color = kWhite, .dimensions = {90, 18}});
        name->setAnchorPoint({0, 0.5f});
        name->setPosition(x + 62, kRowHeight / 2 + 12);
        row.addChild(name);
        ++inRow_;
    }
    layoutRows();
}

// Places every row again, also those of earlier pages, because heights are measured from the
// bottom of the content and a taller content moves them all. It runs once per page, after all its
// rows exist, and scrolls back to the top each time.
void LayerOffsitPlayer::layoutRows() {
    const float width = list_->contentSize().width, view = list_->contentSize().height;
    const float total = kRowHeight * static_cast<float>(rowNodes_.size());
    list_->setInnerContainerSize({width, std::max(total, view)});
    float top = std::max(total, view);
    for (const auto& row : rowNodes_) {
        top -= kRowHeight;
        row->setPosition(0, top);
    }
    list_->jumpToTop();
}

// The listener is removed before the panel closes, so no later page is drawn into a closed list.
// Setting listener_ to 0 tells the destructor that this has been done.
void LayerOffsitPlayer::closeList() {
    if (auto t = table()) t->offsitPlayerLayer = nullptr;
    if (listener_) ::Net.removeEventListener(listener_);
    listener_ = 0;
    close();
}

// --- trend chart -------------------------------------------------------------------------------

std::shared_ptr<LayerTrendChart> LayerTrendChart::create(const std::shared_ptr<LayerHundredTable>& parent) {
    // Leaves the adding to the caller, as the pool's creator does.
    return std::make_shared<LayerTrendChart>(parent);
}

LayerTrendChart::LayerTrendChart(const std::shared_ptr<LayerHundredTable>& parent)
    : HundredPanel(parent, {560, 300}, "LayerTrendChart") {
    // A copy of the table's chart: to show newer results, data has to be replaced and initView()
    // run again.
    data = parent ? parent->chartData : json();
    initView();
}

// Gives the picture for one cell; both arguments count from 1. Column 10 reads row 1, which is
// data[0], and column 3 reads row 8, which is data[7]. A number above 0 is a win; everything else,
// including a row or area that is not there, shows as lost. With only four games stored, columns 7
// to 10 show their results and columns 1 to 6 the lost mark.
std::string LayerTrendChart::markAt(int column, int area) const {
    // Column c shows row 11 - c, so the newest game stands rightmost.
    const int row = 11 - column;
    bool won = false;
    if (data.is_array() && row >= 1 && row <= static_cast<int>(data.size())) {
        const json& r = data[static_cast<std::size_t>(row - 1)];
        if (r.is_array() && area >= 1 && area <= static_cast<int>(r.size()))
            won = engine::wholeNumber(r[static_cast<std::size_t>(area - 1)]).value_or(0) > 0;
    }
    return won ? "win.png" : "lose.png";
}

void LayerTrendChart::initView() {
    // Everything drawn below hangs from content_, so taking out this one node clears the old chart
    // and a repeated call does not draw over it.
    if (content_) content_->removeFromParent();
    content_ = engine::Node::create();
    content_->setName("chartContent");
    addChild(content_, 2);
    const engine::Vec2 c = centre();
    const std::string folder = "texture/hundredTable/chart/";
    auto label = display::newTTFLabel("胜负走势", 22, {.color = kTitle});
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(c.x, c.y + 125);
    content_->addChild(label);
    auto now = display::newTTFLabel("当前", 16, {.color = kWhite});
    now->setAnchorPoint({0.5f, 0.5f});
    now->setPosition(c.x + 225, c.y + 95);
    content_->addChild(now);
    auto arrow = engine::Sprite::create(folder + "arrow.png", {16, 16});
    arrow->setPosition(c.x + 225, c.y + 78);
    content_->addChild(arrow);
    auto light = engine::Sprite::create(folder + "light.png", {40, 200});
    light->setPosition(c.x + 225, c.y - 30);
    content_->addChild(light);
    for (int area = 1; area <= 4; ++area) {
        // The four areas stand 45 apart, at 50, 5, -40 and -85 from the centre.
        const float y = c.y + 50 - 45 * static_cast<float>(area - 1);
        auto head = engine::Sprite::create(folder + "type" + std::to_string(area) + ".png", {50, 36});
        head->setPosition(c.x - 240, y);
        content_->addChild(head);
        for (int column = 1; column <= 10; ++column) {
            auto mark = engine::Sprite::create(folder + markAt(column, area), {32, 32});
            // Named after its picture, so a mark's result can be read from the node.
            mark->setName(markAt(column, area));
            // The tenth column comes to -180 + 45 * 9 = 225, the same x as the heading, arrow and
            // light for the current game above; a change of step or start has to move those too.
            mark->setPosition(c.x - 180 + 45 * static_cast<float>(column - 1), y);
            content_->addChild(mark);
        }
    }
}

void LayerTrendChart::onOutsideTap() {
    auto t = table();
    // The chart closes by a tap only while the table still exists and has its chartview set.
    // Clearing chartview before the close makes a further tap do nothing.
    if (!t || !t->chartview) return;
    t->chartview = nullptr;
    close();
}
