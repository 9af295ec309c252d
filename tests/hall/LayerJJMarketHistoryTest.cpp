// The ticket mall's exchange records against the operator's record list: rows, the empty
// text for every form of "nothing", the retries and what the dialog shows when they run out.

#include <gtest/gtest.h>

#include <string>

#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "dialog/LayerJJMarketHistory.h"
#include "engine/Label.h"
#include "hall/HallFixture.h"
#include "sim/Ledger.h"
#include "sim/TestHttpServer.h"
#include "sim/operator/MallScript.h"
#include "sim/operator/OperatorHttp.h"
#include "tq_framework/net/HTTP.h"

namespace {

using namespace hall_test;
using nlohmann::json;
using test_support::TestHttpReply;

// Runs the exchange-record dialog against local HTTP servers that play the operator, and checks
// the rows, the empty text, the retries and early closing. The constructor installs the site and
// its mall script, points the record address at the content server and enters the lobby, so a test
// has only to prepare records or scripted replies and call open(). Requests then go out under the
// waiting overlay, and a test pumps until settled() before it reads the list. The mall script also
// keeps the requests it received, which is how the tests count the tries.
class RecordsTest : public HallFixture {
protected:
    RecordsTest() {
        site = test_support::operator_http::install({pictures, services, content}, ledger);
        mall = test_support::mall_script::install(*site, content);
        HTTP_URL_CONFIG["JIANGQUAN_HISTORY"] = content.url("/index.php?m=Show&a=jiangquan_record&user_id=");
        enterLobby();
    }
    // HTTP is reset before the servers are released, so that no request of this test is still in
    // progress when its server goes.
    ~RecordsTest() override {
        tq::HTTP::reset();
        pictures.release();
        services.release();
        content.release();
    }
    // Keeps the dialog in a member as well as on the layer, so its list can still be read after
    // removeFromParent(). Prepare scripted replies before calling it, as the request follows from
    // opening.
    std::shared_ptr<LayerJJMarketHistory> open() {
        dialog = LayerJJMarketHistory::create();
        game.tipLayer->addChild(dialog, 999);
        return dialog;
    }
    // The waiting overlay is the sign of a running request. Call open() first, because dialog is
    // null until then.
    bool settled() const { return !dialog->getChildByTag(TAG::WAITING); }
    std::string text(const engine::NodePtr& within, const std::string& name) const {
        auto l = within ? std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*within, name)) : nullptr;
        return l ? l->string() : "<none>";
    }

    test_support::TestHttpServer pictures, services, content;
    std::shared_ptr<test_support::Ledger> ledger = std::make_shared<test_support::Ledger>();
    std::shared_ptr<test_support::operator_http::State> site;
    std::shared_ptr<test_support::mall_script::State> mall;
    std::shared_ptr<LayerJJMarketHistory> dialog;
};

TEST_F(RecordsTest, TheOwnRecordsShowOneRowEachInOrder) {
    const auto own = static_cast<std::int32_t>(kOwnUid);
    mall->addRecord(own, "2026-12-01 10:00", "话费10元");
    mall->addRecord(own, "2026-12-02 11:30", "京东卡50元");
    // This record belongs to the next user id, so a third row would mean that the list was not
    // limited to the id sent in the request.
    mall->addRecord(own + 1, "2026-12-03 09:00", "别人的记录");
    open();
    EXPECT_TRUE(dialog->getChildByTag(TAG::WAITING));
    ASSERT_TRUE(pumpUntil([&] { return settled(); }));
    const auto asked = mall->recordRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].query.back(), (std::pair<std::string, std::string>{"user_id", std::to_string(kOwnUid)}));
    auto first = testsupport::findByName(*dialog->list(), "row1");
    auto second = testsupport::findByName(*dialog->list(), "row2");
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(testsupport::findByName(*dialog->list(), "row3"));
    EXPECT_EQ(text(first, "addtime"), "2026-12-01 10:00");
    EXPECT_EQ(text(second, "meno"), "京东卡50元");
    // The first row sits higher by exactly one row height, as y grows upwards.
    EXPECT_FLOAT_EQ(first->position().y - second->position().y, LayerJJMarketHistory::kRowHeight);
}

TEST_F(RecordsTest, EveryFormOfNothingShowsTheEmptyText) {
    // Each body arrives with status 200, so what is tested is the reading of the reply and not a
    // failed request: a bare -1, no text, an empty list, an object, a list without records and
    // text that is not JSON.
    for (const char* body : {"-1", "", "[]", "{\"a\":1}", "[1,\"x\"]", "not json"}) {
        SCOPED_TRACE(body);
        mall->scriptRecordReply({200, {}, "application/json", body});
        open();
        ASSERT_TRUE(pumpUntil([&] { return settled(); }));
        EXPECT_EQ(text(dialog->list(), "empty"), LayerJJMarketHistory::kEmptyText);
        dialog->removeFromParent();
    }
}

TEST_F(RecordsTest, TwoRetriesThenTheOverlayGoesWithAToast) {
    TestHttpReply broken{200, {}, "application/json", "[]"};
    broken.breakAfterHeaders = true;
    // One reply for the first try and one for each of the two retries, which makes the three
    // requests counted below.
    for (int i = 0; i < 3; ++i) mall->scriptRecordReply(broken);
    open();
    ASSERT_TRUE(pumpUntil([&] { return settled(); }));
    EXPECT_EQ(mall->recordRequests().size(), 3u);
    EXPECT_EQ(dialog->retries(), LayerJJMarketHistory::kRetries);
    EXPECT_TRUE(testsupport::findLabel(*game.toastLayer, std::string(Language::get("HTTP_CONNECT_ERROR_NOTICE"))));
    // A further second shows that the count of requests stays at 3 after giving up.
    pumpFor(1);
    EXPECT_EQ(mall->recordRequests().size(), 3u);

    // A third try that gets through shows the records.
    dialog->removeFromParent();
    // With two broken replies scripted, the third request gets the record added on the next line.
    for (int i = 0; i < 2; ++i) mall->scriptRecordReply(broken);
    mall->addRecord(static_cast<std::int32_t>(kOwnUid), "2026-12-05 08:00", "话费5元");
    open();
    ASSERT_TRUE(pumpUntil([&] { return settled(); }));
    EXPECT_EQ(text(dialog->list(), "meno"), "话费5元");
}

TEST_F(RecordsTest, ClosedBeforeTheReplyNothingIsTouchedAndOutsideTapsClose) {
    TestHttpReply late{200, {}, "application/json", "-1"};
    // The dialog is gone well before this reply arrives, and the full second pumped below outlasts
    // the 0.3 s delay. A handler that still ran would add the "empty" label that the test looks
    // for.
    late.delaySeconds = 0.3;
    mall->scriptRecordReply(late);
    open();
    dialog->removeFromParent();
    ASSERT_TRUE(pumpUntil([&] { return mall->recordRequests().size() == 1; }));
    pumpFor(1);
    EXPECT_FALSE(testsupport::findByName(*dialog->list(), "empty"));

    open();
    clock.advance(0.5);
    testsupport::tap(engine::Vec2{5, 5});
    EXPECT_FALSE(dialog->parent());
}

}  // namespace
