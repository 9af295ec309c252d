/*
 * Checks the text box from the keyboard down to its labels: what it accepts, what it shows, which
 * events it reports and when editing starts and ends. Text takes one of two paths: through the
 * TextInput singleton, which passes it to the focused box, or straight into the box by
 * insertText() and setText(), which need no focus. Tests of the first path must tap or attach a
 * box before typing. The callbacks write to one shared list in the fixture, so the order of events
 * across two boxes can be compared as well.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/Backend.h"
#include "engine/Button.h"
#include "engine/EditBox.h"
#include "engine/TextInput.h"
#include "support/EngineTest.h"
#include "support/SceneQuery.h"

using namespace engine;
using testsupport::labelTexts;
using testsupport::tap;
using Event = EditBox::EventType;

namespace {

// Each test starts with one box named "name" in a running scene. The events list is not cleared
// between the steps of a test, so a test that compares it twice clears it itself.
class EditBoxTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        scene = Scene::create();
        director.runWithScene(scene);
        box = makeBox("name", {400, 300});
    }
    // Editing still open at the end would report to this fixture while the director resets.
    void TearDown() override { TextInput::instance().blur(); }

    std::shared_ptr<EditBox> makeBox(const std::string& name, Vec2 at) {
        auto b = EditBox::create({250, 40}, "input_white_bg.png", {10, 10, 44, 44});
        b->setPosition(at);
        // The name is captured by value because the parameter is gone by the time an event
        // arrives. The fixture is captured as a plain pointer, so no event may be reported after
        // it is destroyed.
        b->setEventCallback([this, name](EditBox&, Event e) { events.push_back(name + ":" + describe(e)); });
        scene->addChild(b);
        return b;
    }

    static std::string describe(Event e) {
        switch (e) {
        case Event::Began: return "began";
        case Event::Changed: return "changed";
        case Event::Ended: return "ended";
        case Event::Return: return "return";
        }
        return "?";
    }

    TextInput& keyboard() { return TextInput::instance(); }

    std::shared_ptr<Scene> scene;
    std::shared_ptr<EditBox> box;
    std::vector<std::string> events;
};

TEST_F(EditBoxTest, MaximumLengthCountsCharactersNotBytes) {
    // The entries of typed are separate inputs, and the limit applies to their total: after "中文" a
    // limit of 5 leaves room for three of the next five characters.
    struct Case {
        const char* name;
        std::size_t max;
        std::vector<std::string> typed;
        std::string text;
    } cases[] = {
        {"fits exactly", 5, {"中文abc"}, "中文abc"},
        {"cut at the limit", 5, {"中文abcd"}, "中文abc"},
        {"several inputs", 5, {"中文", "字符串测试"}, "中文字符串"},
        {"all Chinese", 3, {"一二三四"}, "一二三"},
        {"emoji count as one", 2, {"😀😀😀"}, "😀😀"},
        {"full box takes nothing", 2, {"ab", "c", "中"}, "ab"},
        {"no limit", EditBox::kNoLimit, {std::string(300, 'x')}, std::string(300, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one box, so the text of the previous case has to go before the new limit
        // is tried.
        box->setText("");
        box->setMaxLength(c.max);
        tap(*box);
        for (const auto& t : c.typed) keyboard().insertText(t);
        EXPECT_EQ(box->text(), c.text);
        EXPECT_EQ(box->textLabel()->string(), c.text);
        // Ends editing, so that the tap of the next case starts it anew.
        keyboard().pressReturn();
    }
    // Deleting takes a whole Chinese character, which makes room for exactly one more.
    box->setText("");
    box->setMaxLength(4);
    tap(*box);
    keyboard().insertText("密码测试");
    // The character is three bytes long in UTF-8. Removing just one byte would leave a broken
    // sequence and a wrong count; with 3 of 4 characters left, only the first of the next two
    // fits.
    keyboard().deleteBackward();
    EXPECT_EQ(box->text(), "密码测");
    EXPECT_EQ(box->length(), 3u);
    keyboard().insertText("好吗");
    EXPECT_EQ(box->text(), "密码测好");
}

TEST_F(EditBoxTest, InputModesLimitWhatCanBeTyped) {
    using M = EditBox::InputMode;
    // The filter drops the characters that do not fit and keeps the rest of the input, so
    // "12a3.4-5" becomes "12345" and is not refused as a whole.
    struct Case {
        M mode;
        std::string typed, text;
    } cases[] = {
        {M::Numeric, "12a3.4-5", "12345"},
        {M::PhoneNumber, "+86 (138)-0000#1x", "+86 (138)-0000#1"},
        {M::EmailAddress, "Ab.c_d@e-f.com", "Ab.c_d@e-f.com"},
        {M::Any, "你好, a\tb\x7f!", "你好, ab!"},  // control characters never go into one line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        box->setText("");
        box->setInputMode(c.mode);
        const std::size_t taken = box->insertText(c.typed);
        EXPECT_EQ(box->text(), c.text);
        // The return value counts the characters taken, not those offered. The box was empty
        // before, so it must equal the length.
        EXPECT_EQ(taken, box->length());
    }
}

TEST_F(EditBoxTest, MalformedTextFromTheKeyboardIsDroppedByteByByte) {
    // The literal is split because b, c and d are hex digits: written in one piece, they would be
    // read as part of the escape before them.
    box->insertText("a\xFF" "b\xC0\xAF" "c\xED\xA0\x80" "d\xE4\xB8");  // stray, overlong, surrogate, cut short
    EXPECT_EQ(box->text(), "abcd");
    box->setText("x\xFF");
    box->deleteBackward();
    // One delete empties the box, so the stray byte did not stay behind as a character of its own.
    EXPECT_EQ(box->text(), "");
}

TEST_F(EditBoxTest, APasswordNeverAppearsInAnyLabelOfTheTree) {
    const std::string secret = "s3cret密码";
    box->setPasswordEnabled(true);
    box->setPlaceholder("请输入");
    auto other = makeBox("other", {400, 200});
    tap(*box);
    // Typed in pieces, with a delete and a repeat, so the label is rewritten after each kind of
    // edit and not just once at the end.
    for (const char* part : {"s", "3c", "ret", "密", "码"}) keyboard().insertText(part);
    keyboard().deleteBackward();
    keyboard().insertText("码");
    // The same text in a box without the flag shows it; the password box shows dots only.
    EXPECT_EQ(box->text(), secret);
    std::string dots;
    // One dot for each character, not for each byte: six Latin letters and digits plus two Chinese
    // characters make 8.
    for (int i = 0; i < 8; ++i) dots += EditBox::kPasswordDot;
    EXPECT_EQ(box->textLabel()->string(), dots);
    frame();
    const auto texts = labelTexts(*scene);
    // The count shows that the search really reaches the labels, hidden ones included; with an
    // empty list the loop below would pass without checking anything.
    EXPECT_EQ(texts.size(), 4u);  // text and placeholder of both boxes
    for (const auto& text : texts)
        for (const char* piece : {"s3", "ret", "密", "码"}) EXPECT_EQ(text.find(piece), std::string::npos) << text;
    keyboard().pressReturn();

    box->setText("another1");  // set by the program: dots too
    EXPECT_EQ(box->textLabel()->string().find("another"), std::string::npos);
    box->setPasswordEnabled(false);
    // The box keeps the real text and hides it only in the label, so switching the flag off brings
    // it back.
    EXPECT_EQ(box->textLabel()->string(), "another1");
}

TEST_F(EditBoxTest, EditingReportsBeganChangedEndedAndReturnAndTypingGoesOnlyToTheFocusedBox) {
    keyboard().insertText("lost");  // nothing is focused
    EXPECT_EQ(box->text(), "");
    tap(*box);
    EXPECT_TRUE(box->isEditing());
    keyboard().insertText("ab");
    keyboard().deleteBackward();
    keyboard().pressReturn();
    EXPECT_FALSE(box->isEditing());
    keyboard().insertText("zz");
    EXPECT_EQ(box->text(), "a");
    // There is one "changed" for each insertion or deletion, not for each character: "ab" gives a
    // single one. "Ended" comes before "return".
    EXPECT_EQ(events, (std::vector<std::string>{"name:began", "name:changed", "name:changed", "name:ended",
                                                "name:return"}));

    // A line break from the keyboard is a return; the characters after it are not typed.
    events.clear();
    tap(*box);
    keyboard().insertText("b\nc");
    EXPECT_EQ(box->text(), "ab");
    EXPECT_EQ(events, (std::vector<std::string>{"name:began", "name:changed", "name:ended", "name:return"}));

    // Focusing another box ends this one first.
    events.clear();
    auto other = makeBox("other", {400, 200});
    tap(*box);
    tap(*other);
    keyboard().insertText("x");
    EXPECT_EQ(other->text(), "x");
    // Losing the focus also reports "return", after "ended", although no return key was pressed.
    // Both arrive before the other box's "began".
    EXPECT_EQ(events, (std::vector<std::string>{"name:began", "name:ended", "name:return", "other:began",
                                                "other:changed"}));
}

TEST_F(EditBoxTest, ATouchOutsideEndsEditingAndStillReachesWhatItLandsOn) {
    auto button = Button::create("btn.png");
    button->setPosition(100, 100);
    int clicks = 0;
    button->setClickCallback([&](Widget&) { ++clicks; });
    scene->addChild(button);

    tap(*box);
    tap(testsupport::centreOf(*box));  // inside: keeps editing
    EXPECT_TRUE(box->isEditing());
    tap(*button);
    EXPECT_FALSE(box->isEditing());
    // One tap does two things: it ends the editing and still clicks the button, so the touch is
    // not swallowed.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"name:began", "name:ended", "name:return"}));
    // The watcher went with the editing: later taps end nothing and nothing is left behind.
    tap(*button);
    EXPECT_EQ(clicks, 2);
    // Only the box and the button remain as children of the scene.
    EXPECT_EQ(scene->childCount(), 2u);
}

TEST_F(EditBoxTest, EditingEndsWhenTheBoxIsDisabledOrLeavesTheScreen) {
    tap(*box);
    box->setEnabled(false);
    EXPECT_FALSE(box->isEditing());
    // A disabled box ignores the tap, which is why the list below holds two "began" and not three.
    tap(*box);
    EXPECT_FALSE(box->isEditing());
    box->setEnabled(true);
    tap(*box);
    // The fixture's pointer keeps the box alive, so it is leaving the scene that ends the editing
    // here, not destruction.
    box->removeFromParent();
    EXPECT_EQ(keyboard().focused(), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"name:began", "name:ended", "name:return", "name:began",
                                                "name:ended", "name:return"}));
}

TEST_F(EditBoxTest, TheKeyboardOpensAndClosesWithEditing) {
    std::vector<bool> keyboardOpen;
    keyboard().setKeyboardHandler([&](bool open) { keyboardOpen.push_back(open); });
    tap(*box);
    keyboard().pressReturn();
    // The handler refers to a local list while the singleton lives on after the test, so it has to
    // be removed before the list goes away.
    keyboard().setKeyboardHandler(nullptr);
    EXPECT_EQ(keyboardOpen, (std::vector<bool>{true, false}));
}

TEST_F(EditBoxTest, ThePlaceholderShowsOnlyWhileTheTextIsEmpty) {
    box->setPlaceholder("请输入邀请码");
    EXPECT_TRUE(box->placeholderLabel()->isVisible());
    EXPECT_FALSE(box->textLabel()->isVisible());
    box->insertText("AB12");
    EXPECT_FALSE(box->placeholderLabel()->isVisible());
    EXPECT_TRUE(box->textLabel()->isVisible());
    box->setText("");
    EXPECT_TRUE(box->placeholderLabel()->isVisible());
}

TEST_F(EditBoxTest, TheHintBackgroundShowsWithThePlaceholderOrWhileTheTextIsMarkedAsAHint) {
    // Checks both backgrounds each time, since one of the two must show and the other must not.
    auto shows = [&](bool hint) {
        EXPECT_EQ(box->hintBackground()->isVisible(), hint);
        EXPECT_EQ(box->background()->isVisible(), !hint);
    };
    box->setPlaceholder("请输入");
    box->setHintBackground("input_dark_bg.png", {10, 10, 10, 10});
    // Added after the box was made, the second background still covers the whole box.
    EXPECT_EQ(box->hintBackground()->contentSize().width, 250);
    EXPECT_EQ(box->hintBackground()->contentSize().height, 40);
    shows(true);
    box->setText("preset");
    shows(false);
    box->setHinting(true);
    shows(true);
    tap(*box);
    keyboard().insertText("x");  // the caller decides when a typed text stops being a hint
    shows(true);
    box->setHinting(false);
    shows(false);
    // Done while the second background is hidden: it has to follow the new size all the same, or
    // it would show up too small later.
    box->setContentSize({300, 50});
    EXPECT_EQ(box->hintBackground()->contentSize().width, 300);
    shows(false);
    // Emptied, the box shows its placeholder again, and with it the hint background; the
    // caret takes the placeholder's colour, which reads on that face.
    box->setFontColor({0, 0, 0});
    box->setPlaceholderFontColor({150, 150, 150});
    EXPECT_EQ(box->caretColor(), (Color3B{0, 0, 0}));
    // "preset" and the typed "x" make seven characters, so seven deletes empty the box.
    for (int i = 0; i < 7; ++i) keyboard().deleteBackward();
    shows(true);
    EXPECT_EQ(box->caretColor(), (Color3B{150, 150, 150}));
    keyboard().insertText("y");
    shows(false);
}

TEST_F(EditBoxTest, WithoutAHintBackgroundTheBoxKeepsItsOneBackground) {
    box->setPlaceholder("请输入");
    // With no second background to switch to, the hint mark must not hide the only one there is.
    box->setHinting(true);
    EXPECT_EQ(box->hintBackground(), nullptr);
    EXPECT_TRUE(box->background()->isVisible());
    box->insertText("x");
    box->deleteBackward();
    EXPECT_TRUE(box->background()->isVisible());
}

TEST_F(EditBoxTest, OnTheDesktopTheSdlKeyboardTypesIntoTheFocusedBox) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    // Events left in the queue from before would be typed into the box along with the ones below.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    auto text = [](const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The event starts out zeroed and the copy leaves the last byte alone, so the text stays
        // terminated even if it is cut.
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        SDL_PushEvent(&e);
    };
    auto key = [](SDL_Keycode sym) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        SDL_PushEvent(&e);
    };
    box->setMaxLength(4);
    // Starts editing from code, without a tap; text events handled before this would have no box
    // to go to.
    box->attachWithIME();
    text("中文");
    key(SDLK_BACKSPACE);
    text("a");
    text(" ");  // the space bar comes as text of its own, besides its key event
    key(SDLK_SPACE);
    text("bc");
    key(SDLK_RETURN);
    text("after");  // editing has ended: goes nowhere
    auto headless = makeHeadlessRenderer({});
    // One pass of the loop works through the whole queue in order: "中文", "中", "中a", then the
    // space, then just the "b" of "bc", as that is the fourth character.
    EXPECT_EQ(runWindowLoop(director, *headless, 1), 1);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    EXPECT_EQ(box->text(), "中a b");
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(events.back(), "name:return");
}

}  // namespace
