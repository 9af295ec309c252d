/*
 * Builds the whole picker at creation and turns a tap or a typed line into one call of the
 * callback. build() lays out the panel, the edit box, the tabs and one scroll list per page; the
 * three page builders fill the lists, with stackRows placing the rows. A choice passes through
 * finish(), where done_ lets only the first one out, and close() sets the same flag, so a closed
 * picker reports nothing. onEdit() drives keyboardUp_, which holds back faces and phrases but not
 * send(). The typed line outlives the picker in game.lastInputChatText, from which the next picker
 * fills its box.
 */
#include "table/LayerChat.h"
#include <engine/Json.h>

#include <algorithm>
#include <string_view>

#include <engine/Button.h>
#include <engine/CheckBox.h>
#include <engine/Director.h>
#include <engine/Label.h>
#include <engine/Sprite.h>
#include <engine/TouchDispatcher.h>

#include "Constants.h"
#include "LanguageConfig.h"
#include "WordsFilters.h"
#include "config_extend.h"
#include "framework_extend/NodeEx.h"
#include "framework_extend/display.h"
#include "game.h"
#include "utils/InputCheck.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

namespace {

using json = nlohmann::json;

constexpr std::uint8_t kPressedOpacity = 180;
// Record lines: the own lines green, the others orange-red.
constexpr engine::Color3B kRecordColour{225, 70, 0};
constexpr engine::Color3B kOwnRecordColour{120, 225, 0};

constexpr engine::Vec2 kPageOrigin{50, 65};
constexpr engine::Size kPageSize{390, 425};
constexpr engine::Vec2 kListOrigin{5, 15};
constexpr engine::Size kListSize{340, 350};
constexpr engine::Size kFaceRow{300, 70};
constexpr float kFaceX[] = {25, 105, 185, 265};
constexpr float kFaceY = 40, kFaceScale = 0.8f;
constexpr engine::Size kPhraseRow{320, 50};
constexpr float kRecordWrap = 300;
constexpr float kItemFont = 18;
constexpr engine::Size kTabSize{40, 96};   // the tab images' size, kept when an image is missing
constexpr engine::Size kFaceSize{60, 60};

constexpr const char* kTabImages[3][2] = {{"#chat_btn1.png", "#chat_btn1_on.png"},
                                          {"#chat_btn2.png", "#chat_btn2_on.png"},
                                          {"#chat_btn3.png", "#chat_btn3_on.png"}};

// An empty text counts as blank too, since nothing outside the set is found. The set holds only
// ASCII white space, so a full-width space counts as content.
bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

// Cuts white space at both ends and keeps it inside. For "  hi " first is 2 and last is 3, so 3 -
// 2 + 1 = 2 characters are copied. Once a first character is found, last cannot be npos, so only
// the first search needs a check.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return std::string();
    const auto last = text.find_last_not_of(" \t\r\n\v\f");
    return text.substr(first, last - first + 1);
}

// Uses the widget's touch callback, so a widget that needs its own touch callback cannot also use
// this; the click callback is separate and stays free.
void dimWhilePressed(engine::Widget& widget) {
    auto previous = widget.isPropagateTouchEvents();
    (void)previous;
    widget.setTouchCallback([](engine::Widget& sender, engine::Widget::TouchEventType type) {
        using T = engine::Widget::TouchEventType;
        if (type == T::Began) sender.setOpacity(kPressedOpacity);
        // Canceled has to restore the opacity as well as Ended, or a press that ends without a
        // click would leave the button dim.
        if (type == T::Ended || type == T::Canceled) sender.setOpacity(255);
    });
}


// Fills a scroll view's container with rows from the top down.
void stackRows(engine::ScrollView& list, const std::vector<std::pair<engine::NodePtr, float>>& rows) {
    float total = 0;
    for (const auto& row : rows) total += row.second;
    const engine::Size view = list.contentSize();
    // The container is at least as high as the view, so a short list starts at the top of the view
    // instead of its bottom. The four face rows need 4 * 70 = 280, less than 350, so the first row
    // lies at y 280 and the last at 70. Ten phrase rows need 500, so they run from y 450 down to 0
    // and the list scrolls.
    const float height = std::max(total, view.height);
    list.setInnerContainerSize({view.width, height});
    float top = height;
    for (const auto& [node, rowHeight] : rows) {
        // y grows upwards, so the row's height comes off first and the node is placed by its lower
        // edge; rows therefore need their anchor at the lower left.
        top -= rowHeight;
        node->setPosition(0, top);
        list.innerContainer().addChild(node);
    }
    list.jumpToTop();
}

}  // namespace

std::shared_ptr<LayerChat> LayerChat::create(Callback cb) {
    auto picker = std::make_shared<LayerChat>();
    picker->cb_ = std::move(cb);
    // build() calls weak_from_this(), which yields an empty pointer until a shared_ptr owns the
    // object. That is why it runs here and not in the constructor.
    picker->build();
    return picker;
}

LayerChat::LayerChat() : engine::LayerColor({0, 0, 0, 100}) { setName("LayerChat"); }

void LayerChat::build() {
    setContentSize(engine::Director::instance().visibleSize());

    // The handlers below are kept by children and a listener of this layer. A shared handle in
    // them would form a cycle and keep the picker alive, so they hold a weak one and lock it for
    // the length of each call.
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<LayerChat>(weak.lock()); };

    auto touch = engine::TouchListener::create();
    touch->swallow = true;
    touch->hitTest = false;
    touch->onBegan = [self](const engine::Touch& t) {
        auto picker = self();
        if (!picker) return true;
        const engine::Vec2 p = t.location;
        const engine::Rect panel = kPanel;
        // The panel spans x 5 to 405 and y 5 to 445, and its edges count as inside: a touch at x
        // 405 keeps the picker open, one at 406 closes it.
        if (p.x < panel.minX() || p.x > panel.maxX() || p.y < panel.minY() || p.y > panel.maxY()) picker->close();
        return true;
    };
    addTouchListener(touch);

    auto panel = engine::Scale9Sprite::create("#chat_bg.png", engine::Rect(10, 10, 380, 340), kPanel.size);
    panel->setName("chatPanel");
    panel->setAnchorPoint({0, 0});
    panel->setPosition(kPanel.origin);
    addChild(panel);

    auto closeBtn = engine::Button::create("texture/common/pop_close.png");
    closeBtn->setName("chatClose");
    closeBtn->setPosition(395, 435);
    dimWhilePressed(*closeBtn);
    closeBtn->setClickCallback([self](engine::Widget&) {
        if (auto picker = self()) picker->close();
    });
    addChild(closeBtn, 2);

    box_ = engine::EditBox::create({280, 40}, "texture/common/input_white_bg.png", engine::Rect(10, 10, 10, 10));
    box_->setName("chatInput");
    box_->setAnchorPoint({0, 0});
    box_->setPosition(15, 20);
    box_->setFontName(std::string(INPUT_FONT));
    box_->setFontSize(INPUT_FONTSIZE);
    utils::greyUntilChanged(*box_);
    box_->setMaxLength(static_cast<std::size_t>(Constants::INPUT_LEN::BROADCAST));
    // Offers the last sent line again, in the masked form that send() stored.
    if (!game.lastInputChatText.empty()) box_->setText(game.lastInputChatText);
    box_->setEventCallback([self](engine::EditBox& box, engine::EditBox::EventType event) {
        if (auto picker = self()) picker->onEdit(box, event);
    });
    addChild(box_, 1);

    auto sendBtn = engine::Button::create("#chat_btn_send.png");
    sendBtn->setName("chatSend");
    sendBtn->setAnchorPoint({0, 0});
    sendBtn->setPosition(305, 10);
    dimWhilePressed(*sendBtn);
    sendBtn->setClickCallback([self](engine::Widget&) {
        if (auto picker = self()) picker->send();
    });
    addChild(sendBtn, 1);

    pages_ = engine::PageView::create(kPageSize);
    pages_->setName("chatPages");
    // Pages change through showPage() alone. No handler carries a page change back to the tabs, so
    // a swipe would leave the wrong tab selected.
    pages_->setSwipeEnabled(false);
    pages_->setPosition(kPageOrigin);
    addChild(pages_, 1);
    for (int page = 0; page < 3; ++page) {
        auto holder = engine::Node::create();
        holder->setContentSize(kPageSize);
        auto list = engine::ScrollView::create(kListSize);
        list->setName("chatList" + std::to_string(page));
        list->setPosition(kListOrigin);
        holder->addChild(list);
        // The position in lists_ is the page number. The Page values, the tab indices and the
        // order of addPage must all agree with it.
        lists_.push_back(list);
        pages_->addPage(holder);
    }
    buildFaces(*lists_[FacesPage]);
    buildPhrases(*lists_[PhrasesPage]);
    buildRecord(*lists_[RecordPage]);

    tabs_ = engine::CheckBoxGroup::create(engine::CheckBoxGroup::Direction::TopToBottom);
    tabs_->setName("chatTabs");
    for (int page = 0; page < 3; ++page) {
        auto tab = engine::CheckBox::create(kTabImages[page][0], kTabImages[page][1]);
        tab->setName("chatTab" + std::to_string(page));
        // Keeps a tab that has no image size at a size that can be laid out and touched.
        if (tab->contentSize().width <= 0) tab->setContentSize(kTabSize);
        tabs_->addCheckBox(tab);
    }
    tabs_->setPosition(11, 78);
    // The selection is made before its callback is attached, so the first page is shown by the
    // direct showPage call at the end.
    tabs_->setSelectedIndex(FacesPage);
    tabs_->setSelectionCallback([self](engine::CheckBoxGroup&, int selected, int) {
        if (auto picker = self()) picker->showPage(selected);
    });
    addChild(tabs_, 2);
    showPage(FacesPage);
}

void LayerChat::buildFaces(engine::ScrollView& list) {
    std::weak_ptr<engine::Node> weak = weak_from_this();
    std::vector<std::pair<engine::NodePtr, float>> rows;
    // Only full rows are built: 16 / 4 gives 4 rows, and with kFaces at 18 the division would
    // still give 4 and leave out the last two faces.
    for (int row = 0; row < kFaces / kFacesPerRow; ++row) {
        auto node = engine::Node::create();
        node->setContentSize(kFaceRow);
        for (int col = 0; col < kFacesPerRow; ++col) {
            // Faces count from 1, row by row: row 2, column 1 gives 2 * 4 + 1 + 1 = 10. The number
            // picks the image and is also the index handed to the callback.
            const int face = row * kFacesPerRow + col + 1;
            auto button = engine::Button::create("#game_face" + std::to_string(face) + ".png");
            button->setName("face" + std::to_string(face));
            if (button->contentSize().width <= 0) button->setContentSize(kFaceSize);
            button->setScale(kFaceScale);
            button->setPosition(kFaceX[col], kFaceY);
            // The button lets its touches through to the scroll list, so a drag that starts on a
            // face can still scroll the page.
            button->setSwallowTouches(false);
            button->setPropagateTouchEvents(true);
            dimWhilePressed(*button);
            button->setClickCallback([weak, face](engine::Widget&) {
                if (auto picker = std::static_pointer_cast<LayerChat>(weak.lock())) picker->pickFace(face);
            });
            node->addChild(button);
        }
        rows.emplace_back(node, kFaceRow.height);
    }
    stackRows(list, rows);
}

void LayerChat::buildPhrases(engine::ScrollView& list) {
    std::weak_ptr<engine::Node> weak = weak_from_this();
    std::vector<std::pair<engine::NodePtr, float>> rows;
    int index = 0;
    for (const auto& word : Constants::CHAT_WORDS) {
        // A copy for the click handler, which must keep this row's number while index moves on. It
        // counts from 1, the range pickPhrase() accepts.
        const int number = ++index;
        // The row is a transparent button the size of the row, lit while a finger is on it.
        auto row = engine::Button::create();
        row->setName("phrase" + std::to_string(number));
        row->setAnchorPoint({0, 0});
        row->setContentSize(kPhraseRow);
        row->setSwallowTouches(false);
        row->setPropagateTouchEvents(true);
        auto light = engine::Sprite::create("texture/common/jialiangbg.png", {320, 40});
        light->setName("phraseLight");
        // Stretches the light to 320 by 40 whatever the image's own size: a width of 160 gives a
        // scale of 2. The lower bound of 1 avoids a division by zero when the size is zero.
        light->setScaleX(320 / std::max(1.0f, light->contentSize().width));
        light->setScaleY(40 / std::max(1.0f, light->contentSize().height));
        light->setPosition(kPhraseRow.width / 2, kPhraseRow.height / 2);
        light->setVisible(false);
        row->addChild(light, -1);
        auto label = display::newTTFLabel(std::string(word.content), kItemFont);
        label->setAnchorPoint({0, 0.5f});
        label->setPosition(kPhraseRow.width / 2 - 150, kPhraseRow.height / 2 + 2);
        row->addChild(label);
        auto line = engine::LayerColor::create({22, 139, 187, 128});
        line->setContentSize({305, 1});
        line->setPosition(kPhraseRow.width / 2 - 152.5f, 1);
        row->addChild(line);
        std::weak_ptr<engine::Node> weakLight = light;
        row->setTouchCallback([weakLight](engine::Widget&, engine::Widget::TouchEventType type) {
            using T = engine::Widget::TouchEventType;
            // Every event other than Began and Moved puts the light out, so both a click and a
            // cancelled touch clear it.
            if (auto l = weakLight.lock()) l->setVisible(type == T::Began || type == T::Moved);
        });
        row->setClickCallback([weak, number](engine::Widget&) {
            if (auto picker = std::static_pointer_cast<LayerChat>(weak.lock())) picker->pickPhrase(number);
        });
        rows.emplace_back(row, kPhraseRow.height);
    }
    stackRows(list, rows);
}

// Fills the record page once, from the record as it stands when the picker is built; later lines
// do not appear in an open picker. If the record is not an array, the page stays empty.
void LayerChat::buildRecord(engine::ScrollView& list) {
    const std::optional<std::int64_t> me = utils::ownUid();
    std::vector<std::pair<engine::NodePtr, float>> rows;
    recordLines_.clear();
    if (!game.chatRecord.is_array()) return;
    // Walks backwards, so the latest entry of the array becomes the top row.
    for (auto it = game.chatRecord.rbegin(); it != game.chatRecord.rend(); ++it) {
        const json& entry = *it;
        if (!entry.is_object()) continue;
        const json player = entry.value("player", json());
        const std::string text = engine::stringField(player, "nickname") + "：" + engine::stringField(entry, "content");
        // Without an own uid no line counts as own, and all take the other players' colour.
        const bool own = me && utils::wholeField(player, "uid") == *me;
        auto label = display::newTTFLabel(
            text, kItemFont, {.color = own ? kOwnRecordColour : kRecordColour, .dimensions = {kRecordWrap, 0}});
        label->setAnchorPoint({0, 0});
        label->setPosition(10, 0);
        auto row = engine::Node::create();
        // The label wraps at 300 and grows downwards, so the row takes its height from it. The
        // floor of 18 + 4 = 22 keeps a row from collapsing when the label reports little or no
        // height.
        const float height = std::max(label->contentSize().height, kItemFont + 4);
        row->setContentSize({kRecordWrap, height});
        row->addChild(label);
        rows.emplace_back(row, height);
        // Added together with the row, so recordLines_ matches the rows one for one and skipped
        // entries are in neither.
        recordLines_.push_back(text);
    }
    stackRows(list, rows);
}

std::shared_ptr<engine::ScrollView> LayerChat::list(int page) const {
    return page >= 0 && page < static_cast<int>(lists_.size()) ? lists_[page] : nullptr;
}

std::vector<std::string> LayerChat::recordLines() const { return recordLines_; }

void LayerChat::showPage(int page) {
    if (page < 0 || page >= static_cast<int>(lists_.size())) return;
    pages_->setCurrentPageIndex(static_cast<std::size_t>(page));
}

void LayerChat::onEdit(engine::EditBox& box, engine::EditBox::EventType event) {
    using E = engine::EditBox::EventType;
    if (event == E::Began) {
        keyboardUp_ = true;
    } else if (event == E::Changed) {
        const std::string text = trimmed(box.text());
        // Writes back only when trimming changed something: " a b " becomes "a b", while "a b" is
        // left alone.
        if (text != box.text()) box.setText(text);
    } else if (event == E::Ended) {
        utils::showAsTyped(box);
        std::weak_ptr<engine::Node> weak = weak_from_this();
        // The flag falls late on purpose: the tap that ends the edit may reach a face or phrase
        // button just after Ended, and must still find keyboardUp_ set. The weak handle covers a
        // picker that closes during the delay.
        NodeEx::setTimeout(
            *this,
            [weak] {
                if (auto picker = std::static_pointer_cast<LayerChat>(weak.lock())) picker->keyboardUp_ = false;
            },
            kKeyboardNoteDelay);
    }
}

void LayerChat::pickFace(int face) {
    // A number outside 1 to 16 is dropped without a message and the picker stays open.
    if (keyboardUp_ || face < 1 || face > kFaces) return;
    finish(Constants::CHAT_TYPE::EMOJI, face, std::string());
}

void LayerChat::pickPhrase(int index) {
    // The upper limit follows the size of the phrase table, so it needs no change when phrases are
    // added.
    if (keyboardUp_ || index < 1 || index > static_cast<int>(Constants::CHAT_WORDS.size())) return;
    finish(Constants::CHAT_TYPE::WORDS, index, std::string());
}

void LayerChat::send() {
    // Checked before anything else, so a second tap on send neither shows a toast nor overwrites
    // the stored line.
    if (done_) return;
    const std::string text = box_->text();
    // A blank line gets a toast and leaves the picker open for another try.
    if (blank(text)) {
        utils::showToast(std::string(Language::get("HAD_BLOCK_INPUT")));
        return;
    }
    const std::string filtered = utils::isShield(text).masked;
    // Stored before finish() runs the callback, so the line is kept whatever the table decides
    // about sending it.
    game.lastInputChatText = filtered;
    finish(Constants::CHAT_TYPE::INPUT, 0, filtered);
}

void LayerChat::finish(int type, int index, const std::string& content) {
    if (done_) return;
    // Set before the callback, so a callback that closes the picker or picks again cannot cause a
    // second report.
    done_ = true;
    auto keep = shared_from_this();  // the callback may drop the last handle
    if (cb_) cb_(*this, type, index, content);
    removeFromParent();
}

// Leaves without calling the callback. It takes no handle on the picker itself; the touch and
// button handlers call it through a locked one, which keeps the object alive until they return.
void LayerChat::close() {
    done_ = true;
    removeFromParent();
}
