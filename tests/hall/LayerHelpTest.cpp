// The help screen: its pages built a moment after opening, the rules and questions rows, the
// gold page and the version line.

#include <gtest/gtest.h>

#include <set>

#include "config.h"
#include "hall/HallFixture.h"
#include "hall/LayerHelp.h"

namespace {

using namespace hall_test;

// Checks that the help screen fills in stages: no pages right after opening, the rules shortly
// afterwards, the questions at the first choice of their tab. A test enters the lobby, opens the
// screen on the tip layer, usually pumps the clock by 0.05 s, and then reads the rows through
// their named child labels. The fixture copies two global settings when built and writes them back
// when destroyed, so the version test can change them without affecting the tests that follow.
class LayerHelpTest : public HallFixture {
protected:
    LayerHelpTest() : savedVersion_(VERSION_HOST), savedChannel_(GAME_CHANNEL_ID) {}
    ~LayerHelpTest() override {
        VERSION_HOST = savedVersion_;
        GAME_CHANNEL_ID = savedChannel_;
    }
    std::shared_ptr<LayerHelp> open() {
        auto screen = LayerHelp::create();
        game.tipLayer->addChild(screen, 999);
        return screen;
    }
    // Walks the rows in child order and skips those without a label named "title", so an empty
    // result means that no titled row has been built.
    static std::vector<std::string> titles(engine::ScrollView& list) {
        std::vector<std::string> out;
        for (const auto& row : list.innerContainer().children())
            if (auto l = std::dynamic_pointer_cast<engine::Label>(row->getChildByName("title"))) out.push_back(l->string());
        return out;
    }

private:
    std::string savedVersion_;
    int savedChannel_;
};

TEST_F(LayerHelpTest, RulesAtOnceQuestionsOnceAtTheirFirstChoice) {
    enterLobby();
    auto screen = open();
    pumpFor(0.05);
    ASSERT_TRUE(screen->pages());
    const auto rules = titles(*screen->list(1));
    ASSERT_EQ(rules.size(), 9u);
    EXPECT_EQ(rules.front(), "投入底分");
    EXPECT_EQ(rules.back(), "牌型大小");
    EXPECT_TRUE(titles(*screen->list(2)).empty());
    // Two trips to the questions and back come before the third choice below; a list filled again
    // at each choice would hold 18 rows instead of 6.
    for (int pass = 0; pass < 2; ++pass) {
        screen->tabs()->setSelectedIndex(1);
        screen->tabs()->setSelectedIndex(0);
    }
    screen->tabs()->setSelectedIndex(1);
    EXPECT_EQ(screen->pages()->currentPageIndex(), 1u);
    const auto questions = titles(*screen->list(2));
    EXPECT_EQ(questions.size(), 6u);
    EXPECT_EQ(std::set<std::string>(questions.begin(), questions.end()).size(), 6u) << "no duplicates";
    screen->tabs()->setSelectedIndex(2);
    EXPECT_EQ(screen->pages()->currentPageIndex(), 2u);
}

TEST_F(LayerHelpTest, ATabPressBeforeThePagesExistDoesNothing) {
    enterLobby();
    auto screen = open();
    // No time has been pumped yet, so pages() is still null. The press is dropped, not kept for
    // later: once built, the pages stand at index 0 and the questions list is empty.
    screen->tabs()->setSelectedIndex(1);
    EXPECT_FALSE(screen->pages());
    pumpFor(0.05);
    ASSERT_TRUE(screen->pages());
    EXPECT_EQ(screen->pages()->currentPageIndex(), 0u);
    EXPECT_TRUE(titles(*screen->list(2)).empty());
}

TEST_F(LayerHelpTest, ATextWithLineBreaksWrapsInsideThePageAndItsRowGrows) {
    enterLobby();
    auto screen = open();
    pumpFor(0.05);
    engine::ScrollView& list = *screen->list(1);
    const float width = list.contentSize().width;
    float oneLine = 0, broken = 0;
    for (const auto& row : list.innerContainer().children()) {
        auto text = row->getChildByName("text");
        ASSERT_TRUE(text);
        // The text may take the list's width less 20; the extra 0.5 absorbs rounding in the
        // measured size.
        EXPECT_LE(text->contentSize().width, width - 20 + 0.5f);
        // The row's height follows its text plus a fixed 55, which is why the text with line
        // breaks must give the taller row at the end.
        EXPECT_FLOAT_EQ(row->contentSize().height, text->contentSize().height + 55);
        const std::string title = std::dynamic_pointer_cast<engine::Label>(row->getChildByName("title"))->string();
        if (title == "投入底分") oneLine = row->contentSize().height;
        if (title == "比牌") broken = row->contentSize().height;
    }
    EXPECT_GT(broken, oneLine);
}

TEST_F(LayerHelpTest, TheVersionLineJoinsTheFourValues) {
    VERSION_HOST = "2.2";
    GAME_CHANNEL_ID = 1;
    game.VerType = "t";
    enterLobby();
    auto screen = open();
    EXPECT_EQ(screen->versionLine()->string(), "当前版本:\n2.2_1_1_t");
    testsupport::tap(*screen->closeButton());
    EXPECT_FALSE(screen->parent());
}

}  // namespace
