// Opening and closing mails remakes only the rows of the mail tapped: after any sequence of
// taps the list draws what the list made again draws, scrolled the same.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "hall/HallFixture.h"
#include "hall/LayerMail.h"
#include "support/FrameDraws.h"

namespace {

using namespace hall_test;
using nlohmann::json;

// Makes a varied list: types cycle through 1 to 5, every third mail from the first is a single
// short line and the rest have two lines, and odd mails have a valid colour while even ones have a
// bad one. Mail 1 is of type 2, so it carries the join button.
json mails(int count) {
    json out = json::array();
    for (int i = 0; i < count; ++i) {
        const std::string content = i % 3 == 0 ? "第" + std::to_string(i) + "封"
                                               : "恭喜您获得每日登录奖励，金币已经发放到您的账户，请注意查收。\n第二行";
        out.push_back({{"type", 1 + i % 5}, {"recvTime", "2024-01-02 10:" + std::to_string(10 + i)},
                       {"content", content}, {"color", i % 2 ? "FF8000" : "bad"}});
    }
    return out;
}

class MailInPlace : public HallFixture {
protected:
    std::shared_ptr<LayerMail> show(int count) {
        game.mailInfo = mails(count);
        auto popup = LayerMail::create();
        game.tipLayer->addChild(popup, 999);
        pumpFor(0.5);
        return popup;
    }
    struct Drawn {
        std::vector<std::string> draws, names;
        engine::Vec2 scroll;
        engine::Size inner;
    };
    // Draws a frame first so that the renderer holds the current state. The draws are compared
    // sorted, so their order does not matter, while the row names keep the list's order.
    Drawn drawn(LayerMail& popup) {
        frame();
        Drawn d{testsupport::sortedDraws(renderer), {}, popup.list()->innerContainerPosition(),
                popup.list()->innerContainerSize()};
        for (const auto& row : popup.rows()) d.names.push_back(row->name());
        return d;
    }
};

TEST_F(MailInPlace, AnyTapsDrawWhatTheListMadeAgainDraws) {
    enterLobby();
    struct Case {
        const char* name;
        int count;
        std::function<void(LayerMail&)> taps;
        std::optional<std::size_t> lastOpened;  // the mail the last tap opened, if it opened one
    };
    const std::vector<Case> cases = {
        {"the middle mail opened", 8, [](LayerMail& m) { m.toggle(3); }, 3},
        {"two opened, the first closed again", 8,
         [](LayerMail& m) {
             // Closing mail 1 above the still open mail 5 has to shift the rows below it.
             m.toggle(1);
             m.toggle(5);
             m.toggle(1);
         },
         std::nullopt},
        {"opened and closed: as at the start", 8,
         [](LayerMail& m) {
             m.toggle(2);
             m.toggle(2);
         },
         std::nullopt},
        {"scrolled to the end, the last opened, then the first (off-screen)", 30,
         [](LayerMail& m) {
             // Jumping to the end first puts mail 0 outside the view when it is opened last.
             m.list()->jumpToBottom();
             m.toggle(29);
             m.toggle(0);
         },
         0},
        {"scrolled to the end, an opened mail above closed", 30,
         [](LayerMail& m) {
             m.toggle(27);
             m.list()->jumpToBottom();
             m.toggle(27);
         },
         std::nullopt},
        {"a short list: a mail with the join button opened", 2, [](LayerMail& m) { m.toggle(1); }, 1},
        {"no mail at all", 0, [](LayerMail& m) { m.toggle(0); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto popup = show(c.count);
        c.taps(*popup);
        const Drawn inPlace = drawn(*popup);
        // The edited list is captured before this call replaces its rows. The mail opened last is
        // passed in because opening scrolls its title to the top; after a closing tap there is
        // none, and the scroll must stay as it was.
        popup->rebuildRows(c.lastOpened);
        const Drawn remade = drawn(*popup);
        EXPECT_EQ(inPlace.names, remade.names);
        EXPECT_EQ(inPlace.draws, remade.draws);
        EXPECT_EQ(inPlace.scroll, remade.scroll);
        EXPECT_EQ(inPlace.inner, remade.inner);
        // Closed so that its draws do not mix with those of the next case.
        popup->closePopup();
        pumpFor(0.1);
    }
}

TEST_F(MailInPlace, ATapRemakesOnlyTheTappedMail) {
    enterLobby();
    auto popup = show(12);
    // Row 1 has to be on the screen for the tap to hit it.
    popup->list()->jumpToTop();
    // This copy keeps the old nodes alive, so a remade row cannot get the address of a freed one
    // and pass as the same node.
    const auto before = popup->rows();
    testsupport::tap(*before[1]);
    const auto after = popup->rows();
    ASSERT_EQ(after.size(), 13u);
    EXPECT_EQ(after[2]->name(), "content1");
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (i == 1) continue;
        // The new text row sits at index 2, so mail 0 keeps its place and later ones move down by
        // one: mail 2 is now at row 3.
        const std::size_t now = i < 1 ? i : i + 1;
        EXPECT_EQ(after[now], before[i]) << "the row of mail " << i << " is the same node";
    }
}

}  // namespace
