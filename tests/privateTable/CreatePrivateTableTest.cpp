/*
 * Plays through making a private table: the creation dialog with its option pickers, then the
 * payment step, then the request to the server and entering the new table. The dialog checks name
 * and password and passes its values to LayerEstablish, which adds hours and payment type and
 * sends the one create request. Entering starts only when the server accepts and the payment step
 * is still open. The tests read the raw request bodies, so they also fix the order of the fields
 * on the wire.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LanguageConfig.h"
#include "privateTable/LayerCreatePrivateTable.h"
#include "privateTable/LayerEstablish.h"
#include "privateTable/LayerItemSelect.h"
#include "privateTable/PrivateFixture.h"
#include "sim/scripts/PrivateScript.h"

using namespace privatetest;
namespace priv = test_support::private_script;

namespace {

class CreatePrivateTableTest : public PrivateFixture {
protected:
    // Adds a new dialog with default values; nothing is carried over from an earlier one.
    std::shared_ptr<LayerCreatePrivateTable> openCreation() {
        auto dialog = LayerCreatePrivateTable::create();
        tipLayer->addChild(dialog, 999);
        return dialog;
    }
    // Opens the option's picker and taps the value.
    void pick(LayerCreatePrivateTable& dialog, std::size_t option, std::int64_t value) {
        // Goes through the real buttons, so the picker must list the value for the test to choose
        // it. A value that is missing is reported as a failure and does not pass silently.
        testsupport::tap(*dialog.optionButtons().at(option));
        auto pickers = testsupport::findAll<LayerItemSelect>(dialog);
        ASSERT_EQ(pickers.size(), 1u);
        EXPECT_FALSE(dialog.nameBox()->isEnabled()) << "typing waits while the picker is open";
        for (auto& button : pickers[0]->valueButtons())
            if (button->titleText() == std::to_string(value)) return testsupport::tap(*button);
        ADD_FAILURE() << "no value " << value;
    }
    // Earlier notices are cleared first, so an empty result means that this tap brought up none.
    std::string toastAfterCreate(LayerCreatePrivateTable& dialog) {
        clearShown();
        testsupport::tap(*dialog.createButton());
        return lastShown();
    }
};

// Accepts every default and follows the values to the server. The expected numbers are therefore
// the defaults themselves, such as ante 300, cap 3000 and 5 hours.
TEST_F(CreatePrivateTableTest, DefaultsGoOutAsOneCreateRequestAndTheNewTableIsEntered) {
    auto dialog = openCreation();
    testsupport::tap(*dialog->createButton());
    EXPECT_TRUE(dialog->isClosed());
    auto steps = open<LayerEstablish>();
    ASSERT_EQ(steps.size(), 1u);

    // The count is taken before the request so that the later check waits for a new entry and is
    // not satisfied by an older one.
    const std::size_t entries = server.count(NET_CONFIG::MSG_REQ_ENTER_ROOM);
    const Bytes body = requestBody([&] { testsupport::tap(*steps[0]->createButton()); },
                                   NET_CONFIG::MSG_REQ_APPLY_PWD_TABLE);
    const auto req = priv::parseCreateRequest(body);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->roomid, 4);
    EXPECT_EQ(req->name, "小明");
    EXPECT_EQ(req->pwd, "");
    EXPECT_EQ((std::vector<std::int32_t>{req->dizhu, req->dingzhu, req->kebilunshu, req->zuidaluanshu,
                                         req->zuixiaoxiedai, req->waittime}),
              (std::vector<std::int32_t>{300, 3000, 3, 30, 50000, 15}));
    EXPECT_EQ(req->payType, 1);
    EXPECT_EQ(req->payHour, 5);
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_APPLY_PWD_TABLE), 1u);

    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_ENTER_ROOM, entries));
    EXPECT_EQ(game.tableLevel, 4);
    EXPECT_EQ(game.tableId, tables->tables.back().tableId);
    EXPECT_TRUE(steps[0]->isClosed());
    // The entry body is little endian and holds room, session and table as integers in this order;
    // each readInt() moves on to the next, so the reads cannot be swapped.
    QXByteArray entry{lastBody(NET_CONFIG::MSG_REQ_ENTER_ROOM), QXByteArray::ENDIAN_LITTLE};
    EXPECT_EQ(entry.readInt(), 4);
    EXPECT_EQ(entry.readInt(), game.sessionId);
    EXPECT_EQ(entry.readInt(), game.tableId);
}

// The cap has to stay above the ante, and whichever the player picks last wins while the other
// gives way. Choosing ante 3000 with the cap at 3000 lifts the cap to 100000.
TEST_F(CreatePrivateTableTest, AnteAndCapMoveTogetherAndTheButtonsShowIt) {
    auto dialog = openCreation();
    pick(*dialog, 0, 3000);  // ante 3000 with the cap at 3000
    EXPECT_EQ(dialog->values().dizhu, 3000);
    EXPECT_EQ(dialog->values().dingzhu, 100000);
    EXPECT_TRUE(dialog->nameBox()->isEnabled());
    pick(*dialog, 1, 1000);  // cap 1000 under the ante
    // The ante drops from 3000 to 100, a tenth of the new cap, because 3000 would exceed it.
    EXPECT_EQ(dialog->values().dingzhu, 1000);
    EXPECT_EQ(dialog->values().dizhu, 100);
    EXPECT_EQ(dialog->optionButtons()[0]->titleText(), "100 ▼");
    EXPECT_EQ(dialog->optionButtons()[1]->titleText(), "1000 ▼");
    pick(*dialog, 1, 10000);  // a cap above ten antes leaves the ante
    EXPECT_EQ(dialog->values().dizhu, 100);
    pick(*dialog, 5, 88);
    EXPECT_EQ(dialog->values().zuidaluanshu, 88);

    // A touch outside the picker picks nothing and gives the boxes back.
    testsupport::tap(*dialog->optionButtons()[2]);
    // This touch must close only the picker; the dialog below stays open with its value unchanged.
    testsupport::tap(engine::Vec2{5, 5});
    EXPECT_TRUE(testsupport::findAll<LayerItemSelect>(*dialog).empty());
    EXPECT_EQ(dialog->values().kebilunshu, 3);
    EXPECT_TRUE(dialog->passwordBox()->isEnabled());
    EXPECT_FALSE(dialog->isClosed());
}

// Wrong input shows a toast and keeps the dialog open, while valid input closes it and carries
// name and password into the payment step. An empty name in a case means the box is left alone, so
// its default name stands and the password alone decides.
TEST_F(CreatePrivateTableTest, NameAndPasswordAreCheckedBeforeThePaymentStep) {
    struct Case {
        std::string name, password, toast;
    };
    const std::vector<Case> cases{
        {"", "ab c", std::string(Language::get("WORNG_INPUT_TYPE2"))},
        {"", "密码1", std::string(Language::get("WORNG_INPUT_TYPE2"))},
        {"我的局", "Ab12", ""},
        {"\t", "", std::string(Language::get("PRIVATE_NAME_IS_NULL"))},  // typed then only a tab left
    };
    for (const Case& c : cases) {
        auto dialog = openCreation();
        if (!c.name.empty()) {
            // Typing a letter and deleting it makes the box count as edited, so the default name
            // no longer stands in for it. The tab is then dropped on input, which leaves a truly
            // empty name and brings the error.
            type(*dialog->nameBox(), "x");
            dialog->nameBox()->attachWithIME();
            dialog->nameBox()->deleteBackward();
            dialog->nameBox()->insertText(c.name);
            dialog->nameBox()->detachWithIME();
        }
        if (!c.password.empty()) type(*dialog->passwordBox(), c.password);
        EXPECT_EQ(toastAfterCreate(*dialog), c.toast) << c.name << "/" << c.password;
        EXPECT_EQ(dialog->isClosed(), c.toast.empty());
        if (c.toast.empty()) {
            auto steps = open<LayerEstablish>();
            ASSERT_EQ(steps.size(), 1u);
            EXPECT_EQ(steps[0]->values().name, c.name);
            EXPECT_EQ(steps[0]->values().pwd, c.password);
            // Closes the payment step so that the next case does not find it among the open ones.
            steps[0]->close();
        }
        dialog->close();
    }
    // A tab typed into the name is dropped from the box and the value.
    auto dialog = openCreation();
    type(*dialog->nameBox(), "a\tb\tc");
    EXPECT_EQ(dialog->nameBox()->text(), "abc");
    EXPECT_EQ(dialog->values().name, "abc");
    EXPECT_EQ(dialog->nameBox()->placeholder(), "");
}

// The hours start at 5 and stop at both ends: ten taps down end at 1 and sixty taps up at 48,
// without wrapping round.
TEST_F(CreatePrivateTableTest, HoursStayWithinRangeAndARefusalKeepsThePaymentStep) {
    auto step = LayerEstablish::create(privateTable::defaultValues());
    tipLayer->addChild(step, LayerEstablish::kZOrder);
    for (int i = 0; i < 10; ++i) testsupport::tap(*step->minusButton());
    EXPECT_EQ(step->values().payHour, 1);
    for (int i = 0; i < 60; ++i) testsupport::tap(*step->plusButton());
    EXPECT_EQ(step->values().payHour, 48);
    EXPECT_EQ(step->hoursLabel()->string(), "48小时");
    // The check boxes count from 0 and the payment types from 1, so box 1 selects type 2.
    testsupport::tap(*step->payWays()->checkBoxAt(1));
    EXPECT_EQ(step->values().payType, 2);

    // 48 hours of gold is more than the ledger holds: refused, the step stays for another try.
    const std::size_t entries = server.count(NET_CONFIG::MSG_REQ_ENTER_ROOM);
    testsupport::tap(*step->createButton());
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_APPLY_PWD_TABLE, 0));
    // Lets the refusal arrive and be handled; checked any earlier, the step would be open simply
    // because no reply had come.
    settle();
    EXPECT_FALSE(step->isClosed());
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_ENTER_ROOM), entries);
    EXPECT_TRUE(tables->tables.empty());
}

// Closing the step does not take the request back: the server still makes the table, but the
// client must not enter it or change its table id once the player has left the step.
TEST_F(CreatePrivateTableTest, AnAcceptedReplyForAClosedStepEntersNothing) {
    auto step = LayerEstablish::create(privateTable::defaultValues());
    tipLayer->addChild(step, LayerEstablish::kZOrder);
    testsupport::tap(*step->createButton());
    step->close();
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_APPLY_PWD_TABLE, 0));
    settle();
    EXPECT_EQ(tables->tables.size(), 1u) << "the server made the table";
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_ENTER_ROOM), 0u);
    EXPECT_EQ(game.tableId, 0);
}

// Feeds in a reply written by hand, to show that the table id comes from the reply itself.
TEST_F(CreatePrivateTableTest, Reply24595WithTable777EntersIt) {
    auto step = LayerEstablish::create(privateTable::defaultValues());
    tipLayer->addChild(step, LayerEstablish::kZOrder);
    // Replaces the scripted answer with silence, so the only reply the client sees is the one
    // delivered below.
    server.onRequest(NET_CONFIG::MSG_REQ_APPLY_PWD_TABLE, [](auto&, auto&) {});
    testsupport::tap(*step->createButton());
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_APPLY_PWD_TABLE, 0));
    deliverAndSettle(NET_CONFIG::MSG_RESP_APPLY_PWD_TABLE,
                     priv::createdBody({.owner = kOwnUid, .tableId = 777, .ownGold = 150000, .ownDiamonds = 40}));
    EXPECT_EQ(game.tableLevel, 4);
    EXPECT_EQ(game.tableId, 777);
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_ENTER_ROOM, 0));
    QXByteArray entry{lastBody(NET_CONFIG::MSG_REQ_ENTER_ROOM), QXByteArray::ENDIAN_LITTLE};
    EXPECT_EQ(entry.readInt(), 4);
    // Steps over the session id to reach the table id behind it.
    entry.readInt();
    EXPECT_EQ(entry.readInt(), 777);
}

}  // namespace
