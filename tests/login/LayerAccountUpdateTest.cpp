// The profile popup against the test game server: normalising and the checks in their order,
// what goes on the wire for a changed nickname or gender, and what each combination of replies
// leaves in the player record and on the screen.

#include <gtest/gtest.h>

#include <engine/Button.h>

#include "AccountFixture.h"
#include "WordsFilters.h"
#include "game.h"
#include "login/LayerAccountUpdate.h"
#include "net/NET_CONFIG.h"
#include "support/SceneQuery.h"
#include "utils/Account.h"

namespace {

using namespace accounttest;
using Texts = LayerAccountUpdate::Texts;

// Each test starts with a signed-in account, a full player record, one banned word and an open
// popup. The record's texts are the same as stored(), so a test changes one field and knows the
// rest count as unchanged.
class LayerAccountUpdateTest : public AccountFixture {
protected:
    LayerAccountUpdateTest() {
        connect();
        EXPECT_TRUE(utils::setAccount("alice1", "secret1"));
        game.player["descr"] = "hello";
        game.player["contact"] = "13800138000";
        game.player["address"] = "北京";
        WordsFilters::setWords({"坏蛋"});
        // Comes last because the popup should open on a record that is already filled.
        open();
    }
    // The word list is shared beyond this fixture, so it is put back for other tests.
    ~LayerAccountUpdateTest() override { WordsFilters::reset(); }

    // Closes the popup of the previous round first, so a test can call this in a loop. Without a
    // list the popup is created with a null one.
    void open(std::shared_ptr<Texts> texts = nullptr) {
        if (popup) popup->close();
        popup = LayerAccountUpdate::create(info, std::move(texts));
        game.tipLayer->addChild(popup, 999);
        // Set so that a test can see the popup clear it again on closing.
        game.onPopup = popup;
    }
    // Submits the texts with the gender and says what happened: the requests sent ("304 101"),
    // else the toast shown.
    std::string submit(Texts texts, int gender = LayerAccountUpdate::kMale) {
        clearToast();
        // Sizes are noted before sending, so several submits in one test don't mix. The local info
        // is a count and hides the fixture's member of that name.
        const std::size_t nick = account->nicknames.size(), info = account->updates.size();
        const auto before = server.count(NET_CONFIG::MSG_REQ_UPDATE_USER) + server.count(NET_CONFIG::MSG_REQ_UPDATE_NICKNAME);
        popup->updateAccount(texts, gender);
        pumpFor(0.3);
        const auto after = server.count(NET_CONFIG::MSG_REQ_UPDATE_USER) + server.count(NET_CONFIG::MSG_REQ_UPDATE_NICKNAME);
        // No new frame at the server means the popup refused or found nothing to change, and its
        // toast is then the result.
        if (after == before) return toast();
        std::string sent;
        // The trailing space joins the two ids: a nickname change together with a profile request
        // reads "304 101", a profile request alone "101".
        if (account->nicknames.size() > nick) sent += "304 ";
        if (account->updates.size() > info) sent += "101";
        return sent;
    }
    static Texts stored() { return {"小明", "hello", "13800138000", "北京"}; }
    // Changes one field of the stored texts, so a refusal or request can be put down to that
    // field.
    static Texts with(LayerAccountUpdate::Field field, std::string text) {
        Texts t = stored();
        t[field] = std::move(text);
        return t;
    }

    std::shared_ptr<LayerAccountUpdate> popup;
};

// One popup takes all the refused texts in turn, which also shows that a refusal leaves it usable.
TEST_F(LayerAccountUpdateTest, TheChecksRefuseInTheirOrderAndSendNothing) {
    using F = LayerAccountUpdate;
    struct Case {
        const char* what;
        Texts texts;
        std::string result;
    };
    const std::string sevenChinese = "一二三四五六七", eightChinese = "一二三四五六七八";
    // In the nickname's length a Chinese character weighs as much as two letters: eight make 16,
    // over the limit of 14, while "abc" makes 3, under the minimum of 4. The fourth case has the
    // banned word in two fields, and the nickname's message must win. The text with the NUL gives
    // its length of 6, as the string would otherwise end after "he".
    const std::vector<Case> cases = {
        {"banned word in the nickname", with(F::Nickname, "大坏蛋啊"), "昵称中含有敏感词，请重新输入"},
        {"banned word in the signature", with(F::Signature, "你是坏蛋"), "签名中含有敏感词，请重新输入"},
        {"banned word in the address", with(F::Address, "坏蛋路"), "地址中含有敏感词，请重新输入"},
        {"the nickname's word before the signature's", Texts{"坏蛋坏蛋", "坏蛋", "", ""}, "昵称中含有敏感词，请重新输入"},
        {"contact with a hyphen", with(F::Contact, "138-0013-8000"), "联系方式只能填写数字"},
        {"three letters", with(F::Nickname, "abc"), "昵称太短，至少2个汉字或4个字母"},
        {"eight Chinese characters", with(F::Nickname, eightChinese), "昵称太长，最多7个汉字或14个字母"},
        {"a 64 KiB nickname", with(F::Nickname, std::string(65536, 'a')), "昵称太长，最多7个汉字或14个字母"},
        {"14 digits", with(F::Contact, "13800138000123"), "联系方式过长，请重新输入"},
        {"a NUL inside the signature", with(F::Signature, std::string("he\0llo", 6)), "输入内容含有无效字符"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(submit(c.texts), c.result);
        EXPECT_FALSE(popup->isClosed());
    }
    EXPECT_TRUE(account->nicknames.empty());
    EXPECT_TRUE(account->updates.empty());
}

TEST_F(LayerAccountUpdateTest, WhatPassesAfterNormalising) {
    using F = LayerAccountUpdate;
    struct Case {
        const char* what;
        Texts texts;
        Texts sent;  // what the profile request carries
    };
    // The limits apply to the cleaned text: "a b c d" becomes "abcd", just the 4 letters needed,
    // and seven Chinese characters weigh exactly 14. A contact loses its spaces. A signature loses
    // its line feeds but keeps its spaces, so "he\nllo there" turns into "hello there".
    const std::vector<Case> cases = {
        {"letters with spaces", with(F::Nickname, "a b c d"), with(F::Nickname, "abcd")},
        {"seven Chinese characters", with(F::Nickname, "一二三四五六七"), with(F::Nickname, "一二三四五六七")},
        {"contact typed in groups", with(F::Contact, "139 0013 9000"), with(F::Contact, "13900139000")},
        {"emptied contact", with(F::Contact, ""), with(F::Contact, "")},
        {"line feeds out of signature and address", Texts{"小明", "he\nllo there", "13800138000", "上\n海"},
         Texts{"小明", "hello there", "13800138000", "上海"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An accepted change closes the popup, so each case needs a new one.
        open();
        // The nickname request is expected just when the cleaned nickname differs from the record.
        // The profile request goes out in every case here.
        const bool nickChanges = c.sent[F::Nickname] != "小明";
        EXPECT_EQ(submit(c.texts), nickChanges ? "304 101" : "101");
        ASSERT_FALSE(account->updates.empty());
        const auto& u = account->updates.back();
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        EXPECT_EQ((Texts{u.nickname, u.signature, u.contact, u.address}), c.sent);
        // The password comes from the account stored in the constructor; the popup has no text for
        // it.
        EXPECT_EQ(u.password, "secret1");
        EXPECT_EQ(u.uid, kUid);
        // Waits for the replies to be applied before the record is put back, or a late reply could
        // overwrite the values restored below.
        pumpUntil([&] { return popup->isClosed(); });
        game.player["nickname"] = "小明";
        game.player["descr"] = "hello";
        game.player["contact"] = "13800138000";
        game.player["address"] = "北京";
    }
    // A contact equal to the stored one passes whatever it holds.
    game.player["contact"] = "138-0013";
    open();
    // The changed signature gives the popup something to send. The hyphen would be refused in a
    // contact that had been edited.
    EXPECT_EQ(submit(Texts{"小明", "new", "138-0013", "北京"}), "101");
}

TEST_F(LayerAccountUpdateTest, ANicknameGoesAsItsOwnRequestFirst) {
    const Bytes nick = requestBody([&] {
        Texts t = with(LayerAccountUpdate::Nickname, "a b c d");
        popup->updateAccount(t, LayerAccountUpdate::kMale);
    }, NET_CONFIG::MSG_REQ_UPDATE_NICKNAME);
    // The body is the length in two bytes, low byte first, and then the text. The length is 4, so
    // the spaces were gone before it was counted.
    EXPECT_EQ(nick, (Bytes{0x04, 0x00, 'a', 'b', 'c', 'd'}));
    // The profile request follows by itself and repeats the cleaned nickname.
    ASSERT_TRUE(pumpUntil([&] { return account->updates.size() == 1; }));
    EXPECT_EQ(account->updates[0].nickname, "abcd");
    EXPECT_EQ(account->updates[0].gender, 1);
}

// The record starts with gender 1 and kFemale is sent as 0, so this one difference is enough for a
// request, with no nickname request beside it.
TEST_F(LayerAccountUpdateTest, TheGenderAloneSendsOneProfileRequest) {
    EXPECT_EQ(submit(stored(), LayerAccountUpdate::kFemale), "101");
    ASSERT_TRUE(pumpUntil([&] { return popup->isClosed(); }));
    EXPECT_TRUE(account->nicknames.empty());
    ASSERT_EQ(account->updates.size(), 1u);
    EXPECT_EQ(account->updates[0].gender, 0);
    EXPECT_EQ(account->updates[0].nickname, "小明");
    EXPECT_EQ(game.player["gender"], 0);
}

// submit() returns the toast here because no frame was counted. Unlike a refusal, this toast goes
// with a closed popup.
TEST_F(LayerAccountUpdateTest, NothingChangedClosesWithItsToastAndNoFrame) {
    EXPECT_EQ(submit(stored(), LayerAccountUpdate::kMale), "个人信息未修改！");
    EXPECT_TRUE(popup->isClosed());
    EXPECT_TRUE(account->updates.empty());
}

// The two replies are sent by hand, one at a time, to look at the popup between them.
TEST_F(LayerAccountUpdateTest, TheRecordTakesOnlyWhatWasAcceptedAndThePopupWaitsForBothReplies) {
    struct Case {
        const char* what;
        // An empty value stands for an accepted reply, a number for a refusal with that code.
        std::optional<std::uint32_t> refuseNick, refuseInfo;
        std::string nickname, descr;
        bool closes;
        std::string toast;
    };
    // Each half stands on its own: a refused nickname still lets the signature "changed" into the
    // record, and a refused profile still lets the new nickname in. The popup closes when both
    // were accepted.
    const std::vector<Case> cases = {
        {"both accepted", std::nullopt, std::nullopt, "新名字啊", "changed", true, "修改个人信息成功！"},
        // The nickname's refusal was toasted on its own reply.
        {"nickname refused", 60000u, std::nullopt, "小明", "changed", false, ""},
        {"profile refused", std::nullopt, 60000u, "新名字啊", "hello", false, "更新失败, 请重试"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.player["nickname"] = "小明";
        game.player["name"] = "小明";
        game.player["descr"] = "hello";
        const int refreshes = info->infoRefreshes;
        open();
        account->refuseNicknameWith = c.refuseNick;
        account->refuseUpdateWith = c.refuseInfo;
        // The nickname's reply comes alone first: nothing is applied yet and the button stays off.
        server.setSilent(true);
        // The server's count runs on through all the cases, so the wait below compares with the
        // value from before this one.
        const std::size_t sentBefore = server.count(NET_CONFIG::MSG_REQ_UPDATE_USER);
        Texts t = {"新名字啊", "changed", "13800138000", "北京"};
        popup->updateAccount(t, LayerAccountUpdate::kMale);
        EXPECT_FALSE(popup->submitButton()->isEnabled());
        // The profile request goes out second, so once it has arrived the nickname request is
        // there too.
        ASSERT_TRUE(pumpUntil([&] { return server.count(NET_CONFIG::MSG_REQ_UPDATE_USER) > sentBefore; }));
        // Lifted after both requests have arrived, or the script would have answered them itself
        // and the order of replies would be lost.
        server.setSilent(false);
        server.send(NET_CONFIG::MSG_RESP_UPDATE_NICKNAME, test_support::account_script::resultBody(c.refuseNick));
        settle();
        EXPECT_FALSE(popup->isClosed());
        EXPECT_EQ(game.player["nickname"], "小明");
        EXPECT_FALSE(popup->submitButton()->isEnabled());
        // Removes what the nickname's reply may have shown, so the toast checked below belongs to
        // the second reply.
        clearToast();
        server.send(NET_CONFIG::MSG_RESP_UPDATE_USER, test_support::account_script::resultBody(c.refuseInfo));
        settle();
        EXPECT_EQ(popup->isClosed(), c.closes);
        EXPECT_EQ(game.player["nickname"], c.nickname);
        EXPECT_EQ(game.player["name"], c.nickname);
        EXPECT_EQ(game.player["descr"], c.descr);
        EXPECT_EQ(toast(), c.toast);
        // One refresh for the pair of replies, even when one of them is a refusal.
        EXPECT_EQ(info->infoRefreshes, refreshes + 1);
        if (!c.closes) { EXPECT_TRUE(popup->submitButton()->isEnabled()); }
    }
}

TEST_F(LayerAccountUpdateTest, WithoutAReplyTheButtonComesBack) {
    server.setSilent(true);
    Texts t = with(LayerAccountUpdate::Signature, "quiet");
    popup->updateAccount(t, LayerAccountUpdate::kMale);
    EXPECT_FALSE(popup->submitButton()->isEnabled());
    // A tenth of a second past the wait, so the popup has given up on the reply.
    pumpFor(LayerAccountUpdate::kReplyWait + 0.1);
    EXPECT_TRUE(popup->submitButton()->isEnabled());
    EXPECT_FALSE(popup->isClosed());
    // The text submitted without an answer must not reach the record.
    EXPECT_EQ(game.player["descr"], "hello");
}

// The list is shared between the test and the popup, and it outlives the popup.
TEST_F(LayerAccountUpdateTest, TypingWritesIntoTheGivenListSoTheNextPopupStartsFromIt) {
    auto list = std::make_shared<Texts>(stored());
    open(list);
    EXPECT_EQ(popup->box(LayerAccountUpdate::Signature)->text(), "hello");
    EXPECT_TRUE(popup->genderBox(LayerAccountUpdate::kMale)->isSelected());
    type(*popup->box(LayerAccountUpdate::Signature), "typed");
    EXPECT_EQ((*list)[LayerAccountUpdate::Signature], "typed");
    popup->close();
    // The record still says "hello", so "typed" can have come from the list alone.
    open(list);
    EXPECT_EQ(popup->box(LayerAccountUpdate::Signature)->text(), "typed");
    // The submit button sends the list and the selected gender.
    testsupport::tap(*popup->genderBox(LayerAccountUpdate::kFemale));
    testsupport::tap(*popup->submitButton());
    ASSERT_TRUE(pumpUntil([&] { return popup->isClosed(); }));
    EXPECT_EQ(account->updates.back().signature, "typed");
    EXPECT_EQ(account->updates.back().gender, 0);
    // Closing after the accepted reply clears the entry that open() had set.
    EXPECT_EQ(game.onPopup, nullptr);
}

TEST_F(LayerAccountUpdateTest, TheGenderChoicesAreCaptionedButtonsInARowBesideTheNicknameBox) {
    const engine::Rect nickname = popup->box(LayerAccountUpdate::Nickname)->boundingBox();
    // Listed from left to right, because the loop requires each button to begin to the right of
    // the one before it.
    const struct {
        int index;
        const char* caption;
    } choices[] = {{LayerAccountUpdate::kFemale, "女"}, {LayerAccountUpdate::kMale, "男"}};
    // Starts at the right edge of the nickname box and moves on to each button's right edge in
    // turn.
    float rightOfLast = nickname.maxX();
    for (const auto& choice : choices) {
        auto box = popup->genderBox(choice.index);
        const engine::Rect drawn = box->boundingBox();
        // The settings' wide button pictures shrunk to a sliver read as a bar, not a choice.
        EXPECT_GE(drawn.size.height, 18) << choice.caption;
        EXPECT_EQ(box->titleText(), choice.caption);
        const engine::Size caption = box->titleLabel()->contentSize();
        // The label's size is given before the button's scaling, so it is multiplied by the scale
        // to get the height on screen.
        const float shownHeight = caption.height * box->scale();
        EXPECT_GE(shownHeight, 16) << choice.caption << ": a caption too small to read";
        EXPECT_LE(shownHeight, drawn.size.height) << choice.caption << ": the caption runs past its button";
        EXPECT_LE(caption.width * box->scale(), drawn.size.width) << choice.caption;
        EXPECT_GT(drawn.minX(), rightOfLast) << choice.caption << " runs into what stands left of it";
        // The middles of button and nickname box may differ by at most 1, which keeps them in one
        // row.
        EXPECT_NEAR(drawn.minY() + drawn.size.height / 2, nickname.minY() + nickname.size.height / 2, 1);
        rightOfLast = drawn.maxX();
    }
}

}  // namespace
