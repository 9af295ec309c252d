#include "hall/LayerNotice.h"
#include <engine/Json.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include <engine/Actions.h>
#include <engine/Director.h>
#include <engine/Log.h>
#include <engine/Sprite.h>

#include "HttpUtils.h"
#include "Http_url_config.h"
#include "config.h"
#include "const.h"
#include "dialog/DialogFrame.h"
#include "framework_extend/display.h"
#include "startupdate/Installer.h"
#include "utils/CachedLists.h"

using nlohmann::json;

namespace {

constexpr engine::Color4B kShade{0, 0, 0, 80};
constexpr float kItemWidth = 405;


// A time stamp as the query sends it: whole numbers without a decimal point.
std::string stampText(double ts) {
    if (std::isfinite(ts) && std::floor(ts) == ts && std::fabs(ts) < 1e15) return std::to_string(static_cast<long long>(ts));
    return "0";
}

std::optional<double> stampOf(const json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        try {
            std::size_t used = 0;
            const double v = std::stod(value.get<std::string>(), &used);
            if (used == value.get<std::string>().size()) return v;
        } catch (...) {
        }
    }
    return std::nullopt;
}

// Captions and titles come from the notice board's server. They are read by scans that look
// at each byte a bounded number of times: a backtracking pattern over a long run of digits
// recurses once per digit and runs out of stack.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digits at `at` when the run is 1..max long and ends before `at + max + 1`.
std::size_t digitRun(const std::string& s, std::size_t at, std::size_t max) {
    std::size_t n = 0;
    while (at + n < s.size() && n <= max && isDigit(s[at + n])) ++n;
    return n;
}

struct Found {
    std::size_t begin = 0, end = 0;
    int numbers[3] = {};
};

// The first "r,g,b" of one to three digits each: the leftmost place where two runs of one to
// three digits, each ending in ",", are followed by a digit (up to three of them are taken).
std::optional<Found> findColourGroup(const std::string& s) {
    for (std::size_t begin = 0; begin < s.size(); ++begin) {
        Found found;
        found.begin = begin;
        std::size_t at = begin;
        bool matched = true;
        for (int i = 0; i < 3 && matched; ++i) {
            const std::size_t run = digitRun(s, at, 3);
            const bool last = i == 2;
            if (run == 0 || (!last && (run > 3 || at + run >= s.size() || s[at + run] != ','))) {
                matched = false;
                break;
            }
            const std::size_t taken = std::min<std::size_t>(run, 3);
            found.numbers[i] = std::stoi(s.substr(at, taken));
            at += taken + (last ? 0 : 1);
        }
        if (!matched) continue;
        found.end = at;
        return found;
    }
    return std::nullopt;
}

struct FoundOffset {
    std::size_t begin = 0, end = 0;
    float x = 0, y = 0;
};

// A number as "-?d{1,5}(.d+)?" at `at`: its end, or npos. `ended` asks that the integer digits
// end there (a run of more than five does not match); otherwise the first five are taken.
std::size_t numberEnd(const std::string& s, std::size_t at, bool ended) {
    if (at < s.size() && s[at] == '-') ++at;
    const std::size_t run = digitRun(s, at, 5);
    if (run == 0 || (ended && run > 5)) return std::string::npos;
    at += std::min<std::size_t>(run, 5);
    if (at + 1 < s.size() && s[at] == '.' && isDigit(s[at + 1])) {
        ++at;
        while (at < s.size() && isDigit(s[at])) ++at;
    }
    return at;
}

// The value of such a number; digits of the fraction past the ninth change nothing a layout
// can show, and reading them all could underflow.
float numberValue(const std::string& s, std::size_t begin, std::size_t end) {
    std::string text = s.substr(begin, std::min<std::size_t>(end - begin, 16));
    return std::strtof(text.c_str(), nullptr);
}

// The first "x,y" pair of such numbers.
std::optional<FoundOffset> findOffsetPair(const std::string& s) {
    for (std::size_t begin = 0; begin < s.size(); ++begin) {
        const std::size_t first = numberEnd(s, begin, true);
        if (first == std::string::npos || first >= s.size() || s[first] != ',') continue;
        const std::size_t second = numberEnd(s, first + 1, false);
        if (second == std::string::npos) continue;
        return FoundOffset{begin, second, numberValue(s, begin, first), numberValue(s, first + 1, second)};
    }
    return std::nullopt;
}

}  // namespace

LayerNotice::Title LayerNotice::parseTitle(const std::string& title) {
    Title out{title};
    const std::optional<Found> found = findColourGroup(title);
    if (!found) return out;
    const int r = found->numbers[0], g = found->numbers[1], b = found->numbers[2];
    if (r > 255 || g > 255 || b > 255) return out;  // not a colour
    out.text = title.substr(0, found->begin) + title.substr(found->end);
    out.colour = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
    return out;
}

LayerNotice::Contents LayerNotice::parseContents(const std::string& contents) {
    Contents out;
    out.lines = static_cast<int>(std::count(contents.begin(), contents.end(), '\n'));
    const auto at = contents.find(kButtonMarker);
    if (at == std::string::npos) {
        out.text = contents;
        return out;
    }
    out.text = contents.substr(0, at);
    out.hasButton = true;
    out.caption = contents.substr(at + std::string(kButtonMarker).size());
    if (const std::optional<FoundOffset> found = findOffsetPair(out.caption)) {
        out.offset = {found->x, found->y};
        out.caption = out.caption.substr(0, found->begin) + out.caption.substr(found->end);
    }
    return out;
}

LayerNotice::ItemSize LayerNotice::itemSize(const Contents& contents) {
    const float b = contents.hasButton ? 30.0f : 0.0f;
    const float d = contents.hasButton ? -3.0f : -8.0f;
    ItemSize size;
    size.block = static_cast<float>(contents.lines + 2) * 24 + b;
    size.item = {kItemWidth, size.block + 24 + b / 2 - 1.5f * d};
    size.box = {kList.width, size.block + 20 + b / 2 - 1.5f * d};
    return size;
}

std::shared_ptr<LayerNotice> LayerNotice::create() {
    auto board = std::make_shared<LayerNotice>();
    board->build();
    return board;
}

LayerNotice::LayerNotice() : engine::LayerColor(kShade) {}

void LayerNotice::build() {
    const auto [cached, ts] = utils::getNoticeTxt();
    if (cached.is_array()) msg_ = cached;
    ts_ = ts;

    const engine::Size screen = engine::Director::instance().visibleSize();
    setContentSize(screen);
    auto panel = engine::Scale9Sprite::create(dialog::kPopBackground, {15, 15, 15, 15}, kPanel);
    panel->setPosition({screen.width / 2, screen.height / 2});
    addChild(panel);
    panel_ = panel;

    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto close = engine::Button::create("texture/login/lr_close.png");
    close->setName("close");
    close->setPosition({kPanel.width - 10, kPanel.height - 10});
    close->setClickCallback([weak](engine::Widget&) {
        if (auto self = std::dynamic_pointer_cast<LayerNotice>(weak.lock())) self->closeScreen();
    });
    panel->addChild(close, 5);
    display::LabelOptions titleOptions;
    titleOptions.color = {110, 50, 20};  // dark ink on the light box
    auto title = display::newTTFLabel("公告", 30, titleOptions);
    title->setAnchorPoint({0.5f, 0.5f});
    title->setPosition({kPanel.width / 2, kPanel.height - 28});
    panel->addChild(title, 2);

    list_ = engine::ListView::create(kList);
    list_->setPosition({(kPanel.width - kList.width) / 2, 15});
    panel->addChild(list_, 2);

    // A hidden board takes no touches; a shown one takes all and a touch outside the panel
    // removes it.
    touches_ = engine::TouchListener::create();
    touches_->swallow = true;
    touches_->onBegan = [weak](const engine::Touch& touch) {
        auto self = std::dynamic_pointer_cast<LayerNotice>(weak.lock());
        if (!self || !self->isVisible() || self->closed_) return false;
        const engine::Vec2 local = self->panel_->convertToNodeSpace(touch.location);
        const bool inside = local.x >= 0 && local.y >= 0 && local.x <= kPanel.width && local.y <= kPanel.height;
        if (!inside) self->closeScreen();
        return true;
    };
    addTouchListener(touches_);

    fill();
    setVisible(false);
    failTime_ = 0;
    request();
}

engine::NodePtr LayerNotice::makeItem(const json& notice) const {
    const Title title = parseTitle(engine::stringField(notice, "title"));
    Contents contents = parseContents(engine::stringField(notice, "contents"));
    display::LabelOptions textOptions;
    textOptions.dimensions = {kItemWidth - 20, 0};
    auto text = display::newTTFLabel(contents.text, 20, textOptions);
    // A line too long for the item wraps: the item grows by the lines drawn, not only by the
    // line breaks written, so the text stays inside its box.
    const float lineHeight = display::newTTFLabel("一", 20)->contentSize().height;
    if (lineHeight > 0) {
        const int drawn = static_cast<int>(std::lround(text->contentSize().height / lineHeight));
        contents.lines = std::max(contents.lines, drawn - 1);
    }
    const ItemSize size = itemSize(contents);
    auto item = engine::Node::create();
    item->setContentSize(size.item);
    auto box = engine::Scale9Sprite::create(dialog::kTextBackground, {10, 10, 10, 10}, size.box);
    box->setPosition({size.item.width / 2, size.item.height / 2});
    item->addChild(box, -1);
    display::LabelOptions titleOptions;
    titleOptions.color = title.colour;
    auto titleLabel = display::newTTFLabel(title.text, 24, titleOptions);
    titleLabel->setName("title");
    titleLabel->setAnchorPoint({0, 1});
    titleLabel->setPosition({10, size.item.height - 8});
    item->addChild(titleLabel);
    text->setName("text");
    text->setAnchorPoint({0, 1});
    text->setPosition({10, size.item.height - 40});
    item->addChild(text);
    if (contents.hasButton) {
        auto button = engine::Button::create(dialog::kOrangeButton);
        button->setName("groupButton");
        button->setScale(0.8f);
        button->setTitleText(contents.caption);
        button->setTitleFontSize(24);
        button->setTitleColor(BTN_YELLOW_LAB);
        button->setPosition({size.item.width / 2 + contents.offset.x, size.item.height / 2 + 15 - contents.offset.y});
        button->setClickCallback([](engine::Widget&) { utils::openUrlHook()(ADD_QQ_QUN()); });
        item->addChild(button, 3);
    }
    return item;
}

void LayerNotice::fill() {
    std::vector<engine::NodePtr> items;
    if (msg_.is_array())
        for (const json& notice : msg_) items.push_back(makeItem(notice));
    auto shared = std::make_shared<std::vector<engine::NodePtr>>(std::move(items));
    engine::ListViewDelegate delegate;
    delegate.count = [shared] { return shared->size(); };
    // Rows as wide as the list: the item sits in the middle of its box, which fills the width
    // (a row of the item's own width would leave the box cut at the list's left edge).
    delegate.itemSize = [shared](std::size_t i) { return engine::Size{kList.width, (*shared)[i]->contentSize().height}; };
    delegate.fillItem = [shared](engine::ListItem& item, std::size_t i) {
        if ((*shared)[i]->parent()) (*shared)[i]->removeFromParent();
        item.setContent((*shared)[i]);
    };
    list_->setDelegate(std::move(delegate));
    list_->reloadData();
}

void LayerNotice::request() {
    const auto it = HTTP_URL_CONFIG.find("NOTICE_URL");
    if (it == HTTP_URL_CONFIG.end()) {
        onFailure();
        return;
    }
    std::weak_ptr<engine::Node> weak = weak_from_this();
    utils::get(it->second + "&ts=" + stampText(ts_), [weak](const engine::HttpResponse& event) {
        auto self = std::dynamic_pointer_cast<LayerNotice>(weak.lock());
        const bool ok = event.outcome == engine::HttpResponse::Outcome::Completed && event.status == 200;
        if (!self) {
            // Closed meanwhile: a new list still goes to the cache.
            if (!ok) return;
            const json reply = engine::readJson(event.body);
            if (reply.is_object() && reply.contains("msg") && reply["msg"].is_array())
                utils::setNoticeTxt(reply["msg"], stampOf(reply.value("ts", json())).value_or(0));
            return;
        }
        if (ok) self->onReply(event.body);
        else self->onFailure();
    }, utils::HTTP_GET_TIMEOUT);
}

void LayerNotice::onFailure() {
    if (failTime_ < kRetries) {
        ++failTime_;
        request();
        if (hasNotices()) setVisible(true);
        return;
    }
    showOrLeave();
}

void LayerNotice::onReply(const std::string& body) {
    const json reply = engine::readJson(body);
    // Anything but an object with a list of notices counts as "nothing new".
    if (!reply.is_object() || !reply.contains("msg") || !reply["msg"].is_array()) {
        showOrLeave();
        return;
    }
    msg_ = reply["msg"];
    ts_ = stampOf(reply.value("ts", json())).value_or(0);
    if (!utils::setNoticeTxt(msg_, ts_)) ENGINE_LOG(Warn) << "notice cache not written";
    fill();
    showOrLeave();
}

void LayerNotice::showOrLeave() {
    if (hasNotices()) {
        setVisible(true);
        return;
    }
    // Nothing to show: the board goes instead of waiting hidden in the overlay.
    closeScreen();
}

void LayerNotice::closeScreen() {
    closed_ = true;
    if (!parent()) return;
    auto keep = shared_from_this();
    removeFromParent();
}

void LayerNotice::onEnter() {
    engine::LayerColor::onEnter();
    // Decided before it was added (no address to ask): it leaves at once.
    if (closed_) {
        std::weak_ptr<engine::Node> weak = weak_from_this();
        runAction(engine::CallFunc::create([weak] {
            if (auto self = weak.lock()) self->removeFromParent();
        }));
    }
}
