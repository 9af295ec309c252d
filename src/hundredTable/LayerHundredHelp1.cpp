/*
 * Builds one of two popups, the rules list or the leave notice, chosen once in the constructor by
 * whether a kind was passed. The rules are laid out from two language lists into a scroll view.
 * The notice is a column of buttons, each tied to a step that closes the popup and, except for the
 * cancel button, also asks the table or the server for something. The table is reached through a
 * weak pointer to its node and a cast to HundredTableView, so the popup can outlive it.
 */
#include "hundredTable/LayerHundredHelp1.h"

#include <array>

#include <engine/ScrollView.h>
#include <engine/Sprite.h>

#include "LanguageConfig.h"
#include "game.h"
#include "hundredTable/HundredTableView.h"
#include "net/Net.h"
#include "const.h"

namespace {

constexpr engine::Size kRulesBox{560, 380};
constexpr engine::Size kNoticeBox{420, 260};
// The heights of the rule texts, whose number also fixes how many rules are shown: language
// entries beyond the fourth do not appear.
constexpr std::array<float, 4> kRuleRowHeights{135, 60, 60, 40};
constexpr engine::Color3B kRuleTextColour{255, 224, 141};
constexpr engine::Color3B kTitleColour{255, 255, 255};

}  // namespace

std::shared_ptr<LayerHundredHelp1> LayerHundredHelp1::create(const engine::NodePtr& parent, std::optional<int> kind,
                                                             bool seated) {
    if (!game.tipLayer) return nullptr;
    auto popup = std::make_shared<LayerHundredHelp1>(parent, kind, seated);
    game.tipLayer->addChild(popup, kZ);
    return popup;
}

// Only the presence of a kind counts, not its value, so a kind of 0 also gives the leave notice.
// The box size and leaveNotice_ rest on the same test and must keep agreeing, since each build
// method places its parts by its own box constant.
LayerHundredHelp1::LayerHundredHelp1(const engine::NodePtr& parent, std::optional<int> kind, bool seated)
    : DialogFrame(150, kind ? kNoticeBox : kRulesBox), parent_(parent), leaveNotice_(kind.has_value()) {
    setName("LayerHundredHelp1");
    if (leaveNotice_)
        buildLeaveNotice(seated);
    else
        buildRules();
}

void LayerHundredHelp1::buildRules() {
    const engine::Vec2 c = centre();
    auto title = engine::Sprite::create("texture/hundredTable/help_title.png", {200, 40});
    title->setPosition(c.x, c.y + kRulesBox.height / 2 - 30);
    addChild(title, 1);

    const auto headings = Language::list("BANKER_HELP_NOTICE");
    const auto texts = Language::list("BANKER_HELP");
    const engine::Size view{kRulesBox.width - 40, kRulesBox.height - 110};
    auto list = engine::ScrollView::create(view);
    list->setName("helpList");
    float total = 0;
    // Each rule needs 30 for its heading besides its text: 295 + 4 * 30 = 415, more than the
    // view's 270, so the list scrolls.
    for (float h : kRuleRowHeights) total += h + 30;
    list->setInnerContainerSize({view.width, total});
    float top = std::max(total, view.height);
    for (std::size_t i = 0; i < kRuleRowHeights.size(); ++i) {
        display::LabelOptions head;
        head.color = kTitleColour;
        // A missing language entry leaves an empty label in its place, so the other rules keep
        // their positions and nothing is read past the end.
        auto heading = display::newTTFLabel(i < headings.size() ? std::string(headings[i]) : std::string(), 20, head);
        // Anchored at the upper left corner, so top is the label's upper edge and taking off its
        // height gives the edge of the next one.
        heading->setAnchorPoint({0, 1});
        heading->setPosition(0, top);
        list->innerContainer().addChild(heading);
        top -= 30;
        display::LabelOptions body;
        body.color = kRuleTextColour;
        body.dimensions = {view.width, kRuleRowHeights[i]};
        auto text = display::newTTFLabel(i < texts.size() ? std::string(texts[i]) : std::string(), 14, body);
        text->setAnchorPoint({0, 1});
        text->setPosition(0, top);
        list->innerContainer().addChild(text);
        top -= kRuleRowHeights[i];
    }
    list->setPosition(c.x - view.width / 2, c.y - kRulesBox.height / 2 + 30);
    // The white headings and pale yellow rules need a dark ground: the dialog's cream panel
    // leaves them unreadable.
    auto ground = engine::Scale9Sprite::create(dialog::kTextBackground, {10, 10, 10, 10},
                                               {view.width + 16, view.height + 12});
    // Centred on the list, whose position is its lower left corner, hence the added half view
    // height; the ground stands out 8 at each side and 6 above and below. It is added before the
    // list at the same z, so that it lies beneath.
    ground->setPosition(c.x, c.y - kRulesBox.height / 2 + 30 + view.height / 2);
    addChild(ground, 1);
    addChild(list, 1);
    list->jumpToTop();

    auto close = engine::Button::create("texture/common/closeBtn.png");
    close->setName("closeBtn");
    close->setPosition(c.x + kRulesBox.width / 2 - 20, c.y + kRulesBox.height / 2 - 20);
    // The method needs this-> here because the local button, also called close, hides it.
    close->setClickCallback([this](engine::Widget&) { act([this] { this->close(); }); });
    addChild(close, 2);
}

void LayerHundredHelp1::buildLeaveNotice(bool seated) {
    const engine::Vec2 c = centre();
    auto picture = engine::Sprite::create("texture/hundredTable/leave_notice.png", {300, 60});
    picture->setPosition(c.x, c.y + kNoticeBox.height / 2 - 50);
    addChild(picture, 1);

    struct Choice {
        const char* title;
        std::function<void(LayerHundredHelp1&)> step;
    };
    // The buttons are gathered first and placed afterwards, so leaving one out closes up the
    // column instead of leaving a gap.
    std::vector<Choice> choices;
    choices.push_back({kBackText, [](LayerHundredHelp1& d) {
                           // The table is fetched into a local before the popup closes, so the
                           // request that follows needs nothing from the popup. If the parent has
                           // gone or is no HundredTableView, the leave request goes straight to
                           // the server.
                           auto table = std::dynamic_pointer_cast<HundredTableView>(d.parent_.lock());
                           d.close();
                           if (table)
                               table->requestLeave();
                           else
                               ::Net.notifyLeaveBankerroom();
                       }});
    if (seated)
        choices.push_back({kStandText, [](LayerHundredHelp1& d) {
                               ::Net.applySitUpReq();
                               d.close();
                           }});
    choices.push_back({kCancelText, [](LayerHundredHelp1& d) { d.close(); }});

    const float gap = 62;
    // Centres the column 20 below the middle: three buttons stand at 42, -20 and -82 from c.y, two
    // at 11 and -51.
    float y = c.y + gap * (static_cast<float>(choices.size()) - 1) / 2 - 20;
    for (const Choice& choice : choices) {
        // The step is copied into the callback, because the list of choices is gone by the time a
        // button is pressed.
        auto button = addButton(dialog::kBlueButton, choice.title, BTN_BLUE_LAB, {c.x, y},
                                [this, step = choice.step] { step(*this); });
        button->setName(choice.title);
        y -= gap;
    }
}
