/*
 * Shows the player's mails as a scrolling list where a tap on a title unfolds or folds its text.
 * build() copies game.mailInfo into mails_, so later changes there do not reach an open popup.
 * open_, titles_ and contents_ run parallel to mails_ and share its index. toggle() replaces the
 * rows of one mail and rebuild() makes all of them; both end in layout_(), which alone places the
 * rows and sets the scroll position.
 */
#include "hall/LayerMail.h"

#include <engine/Sprite.h>

#include "dialog/DialogFrame.h"
#include "game.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"

using nlohmann::json;

namespace {

constexpr engine::Size kPanel{500, 350};
constexpr float kTitleSize = 18, kJoinExtra = 60;

// A missing field or one that is not text gives an empty string, so an incomplete mail still gets
// its row.
std::string text(const json& record, const char* field) {
    if (!record.is_object()) return "";
    auto it = record.find(field);
    return it != record.end() && it->is_string() ? it->get<std::string>() : "";
}

std::int64_t typeOf(const json& mail) { return utils::wholeField(mail, "type").value_or(0); }

// Height 0 lets the label grow with its wrapped lines; the row builders read that height back. The
// anchor at the lower left makes positions count from that corner.
std::shared_ptr<display::TTFLabel> wrapped(const std::string& s, float width, engine::Color3B colour) {
    display::LabelOptions look;
    look.color = colour;
    look.dimensions = {width, 0};
    auto l = display::newTTFLabel(s, kTitleSize, look);
    l->setAnchorPoint({0, 0});
    return l;
}

}  // namespace

std::shared_ptr<LayerMail> LayerMail::create() {
    auto popup = std::make_shared<LayerMail>();
    popup->build();
    return popup;
}

LayerMail::LayerMail() : PanelPopup(kPanel, "邮件", 80) {}

std::string LayerMail::closedTitle(const json& mail) {
    const std::int64_t type = typeOf(mail);
    // A mail without a usable type has type 0 and falls through to the last word.
    const char* word = type == 2 || type == 3 ? "【充值】" : type == 4 ? "【钱包】" : type == 5 ? "【售卖】" : "【公告】";
    return word + text(mail, "recvTime") + "(点击展开)";
}

std::string LayerMail::openTitle(const json& mail) {
    const std::int64_t type = typeOf(mail);
    const char* word = type == 2 ? "【活动】" : type == 3 ? "【喜讯】" : "【公告】";
    return word + text(mail, "recvTime") + "(点击关闭)";
}

// Accepts exactly six hex digits: "ff8800" is used, while "#ff8800" has seven characters and gives
// white, as does a missing colour.
engine::Color3B LayerMail::colourOf(const json& mail) {
    const std::string colour = text(mail, "color");
    const bool hex = colour.size() == 6 && colour.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    return hex ? utils::hex2c3b(colour) : engine::Color3B{255, 255, 255};
}

void LayerMail::build() {
    // An entry that is not an object becomes an empty mail instead of being skipped, so the list
    // keeps as many rows as the data has entries.
    if (game.mailInfo.is_array())
        for (const json& mail : game.mailInfo) mails_.push_back(mail.is_object() ? mail : json::object());
    // Must come before rebuild(), which reads open_ for each mail.
    open_.assign(mails_.size(), false);
    auto inner = engine::Scale9Sprite::create(dialog::kTextBackground, {}, {490, 300});
    inner->setPosition({kPanel.width / 2, kPanel.height / 2 - 20});
    panel()->addChild(inner, 1);
    auto close = engine::Button::create("texture/common/windowClose.png");
    close->setContentSize({48, 48});
    close->setPosition({kPanel.width - 18, kPanel.height - 18});
    close->setName("close");
    close->setClickCallback([this](engine::Widget&) { closePopup(); });
    panel()->addChild(close, 2);
    list_ = engine::ScrollView::create({kListWidth, kListHeight});
    list_->setPosition({(kPanel.width - kListWidth) / 2, 5});
    panel()->addChild(list_, 3);
    rebuild(std::nullopt);
}

// Children stand in the container in the order they were added, and toggle() adds replaced rows at
// the end. Sorting by falling y gives the order seen on screen, top to bottom.
std::vector<engine::NodePtr> LayerMail::rows() const {
    std::vector<engine::NodePtr> out(list_->innerContainer().children().begin(), list_->innerContainer().children().end());
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->position().y > b->position().y; });
    return out;
}

void LayerMail::toggle(std::size_t mailIndex) {
    if (mailIndex >= open_.size()) return;
    open_[mailIndex] = !open_[mailIndex];
    // Read before the rows change, because layout_() resizes the container and needs the old
    // position to stay where the reader was.
    const engine::Vec2 kept = list_->innerContainerPosition();
    engine::Node& inner = list_->innerContainer();
    titles_[mailIndex]->removeFromParent();
    titles_[mailIndex] = titleRow_(mailIndex);
    inner.addChild(titles_[mailIndex]);
    if (contents_[mailIndex]) contents_[mailIndex]->removeFromParent();
    contents_[mailIndex] = open_[mailIndex] ? contentRow_(mailIndex) : nullptr;
    if (contents_[mailIndex]) inner.addChild(contents_[mailIndex]);
    // Opening a mail brings its title to the top of the view; closing one keeps the scroll
    // position as far as the shorter list allows.
    layout_(open_[mailIndex] ? std::optional<std::size_t>(mailIndex) : std::nullopt, kept);
}

void LayerMail::rebuild(std::optional<std::size_t> toTop) {
    const engine::Vec2 kept = list_->innerContainerPosition();
    engine::Node& inner = list_->innerContainer();
    inner.removeAllChildren();
    titles_.assign(mails_.size(), nullptr);
    // A closed mail keeps a null entry here, which toggle() and layout_() test for.
    contents_.assign(mails_.size(), nullptr);
    for (std::size_t i = 0; i < mails_.size(); ++i) {
        titles_[i] = titleRow_(i);
        inner.addChild(titles_[i]);
        if (!open_[i]) continue;
        contents_[i] = contentRow_(i);
        inner.addChild(contents_[i]);
    }
    layout_(toTop, kept);
}

engine::NodePtr LayerMail::titleRow_(std::size_t i) {
    const json& mail = mails_[i];
    auto title = wrapped(open_[i] ? openTitle(mail) : closedTitle(mail), kListWidth, colourOf(mail));
    title->setName("title");
    // The 16 extra are 12 below the text, with the line at height 4 inside them, and 4 above it.
    const float titleHeight = title->contentSize().height + 16;
    auto row = engine::Button::create();
    row->setContentSize({kListWidth, titleHeight});
    row->setAnchorPoint({0, 0});
    row->setName("mail" + std::to_string(i));
    title->setPosition({0, 12});
    row->addChild(title);
    auto line = engine::Sprite::create("texture/hall/notice_line.png", {kListWidth, 1});
    line->setPosition({kListWidth / 2, 4});
    row->addChild(line);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // The weak pointer avoids a cycle between popup and row. The index stays valid because mails_
    // is not reordered after build().
    row->setClickCallback([weak, i](engine::Widget&) {
        if (auto s = std::static_pointer_cast<LayerMail>(weak.lock())) s->toggle(i);
    });
    return row;
}

engine::NodePtr LayerMail::contentRow_(std::size_t i) {
    const json& mail = mails_[i];
    auto content = wrapped(text(mail, "content"), kContentWidth, colourOf(mail));
    content->setName("content");
    const bool join = typeOf(mail) == 2;
    // Type 2 gets a strip of 60 under its text. The button is 44 high and centred at 30, so it
    // fills 8 to 52 and stays clear of the text.
    const float height = content->contentSize().height + (join ? kJoinExtra : 0);
    auto body = engine::Node::create();
    body->setContentSize({kListWidth, height});
    body->setName("content" + std::to_string(i));
    content->setPosition({5, join ? kJoinExtra : 0});
    body->addChild(content);
    if (join) {
        auto button = engine::Button::create(dialog::kOrangeButton);
        button->setContentSize({120, 44});
        button->setTitleText("参  加");
        button->setTitleFontSize(20);
        button->setPosition({kListWidth / 2, kJoinExtra / 2});
        button->setName("join");
        body->addChild(button);
    }
    auto sep = engine::Sprite::create("texture/hall/notice_line.png", {kListWidth, 1});
    sep->setPosition({kListWidth / 2, 0.5f});
    body->addChild(sep);
    return body;
}

void LayerMail::layout_(std::optional<std::size_t> toTop, engine::Vec2 kept) {
    float total = 0, above = 0;
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        // Taken before the row's own height is added: with closed titles of 40 each, the third has
        // 80 above it.
        if (toTop && *toTop == i) above = total;
        total += titles_[i]->contentSize().height;
        if (contents_[i]) total += contents_[i]->contentSize().height;
    }
    // At least the height of the view, so a short list starts at the top instead of the bottom. It
    // also keeps kListHeight - height at or below 0, which the clamp at the end needs as its lower
    // bound.
    const float height = std::max(total, kListHeight);
    list_->setInnerContainerSize({kListWidth, height});
    float y = height;
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        y -= titles_[i]->contentSize().height;
        titles_[i]->setPosition({0, y});
        if (!contents_[i]) continue;
        y -= contents_[i]->contentSize().height;
        contents_[i]->setPosition({0, y});
    }
    // The top of the content sits at the view's top at position y = view - height; the tapped
    // row comes to the top by moving the content up by the rows above it.
    if (toTop) list_->setInnerContainerPosition({0, kListHeight - height + above});
    else list_->setInnerContainerPosition({kept.x, std::clamp(kept.y, kListHeight - height, 0.0f)});
}

void LayerMail::closePopup() {
    // Removal may drop the last owner while a button of this popup is still running its callback,
    // so the object is held until the method returns.
    auto keep = shared_from_this();
    if (parent()) removeFromParent();
}
