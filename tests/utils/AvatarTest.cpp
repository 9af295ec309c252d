/*
 * Checks which picture a player's seat shows, how missing pictures are downloaded and cached, and
 * how shop images are fetched. A seat request answers at once with a default or cached picture, or
 * shows a placeholder and puts the player's record in a queue shared by the whole process. Queued
 * downloads run one at a time against a local test server, and a finished one writes its cache
 * file, fills the placeholder and calls the caller back. The tests move a clock by hand, so
 * downloads advance only while it is pumped, and they compare requests, files and sprite sources
 * afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <engine/FileUtils.h>

#include "Http_url_config.h"
#include "engine/ScratchFolder.h"
#include "framework_extend/network.h"
#include "game.h"
#include "support/AvatarFixture.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "sim/TestHttpServer.h"
#include "tq_framework/net/HTTP.h"
#include "utils/Avatar.h"

namespace {

using engine::FileUtils;
using nlohmann::json;
using test_support::RecordedRequest;
using test_support::TestHttpReply;
using test_support::TestHttpServer;

class AvatarTest : public test_support::AvatarFixture {
protected:
    // Waits until the avatar code is idle. An empty queue alone does not show that: after
    // `clearAsyncInQue` a download can still be in flight, so the client's active count and the
    // loading flag are checked too.
    bool settle() {
        return test_support::pumpUntil(clock, [] {
            return tq::HTTP::client().activeCount() == 0 && utils::inQueloading == 0 && utils::loadQue.empty();
        });
    }
    // Gives a path inside the picture cache. An empty name gives the folder prefix itself, which
    // one test uses to check that a path lies within it.
    std::string head(const std::string& name) const { return folder / ("headIcon/" + name); }
    // Keeps the order in which requests arrived and also repeats, so a test can check retries and
    // queue order with one comparison.
    std::vector<std::string> requestedPaths() const {
        std::vector<std::string> paths;
        for (const RecordedRequest& r : server.requests()) paths.push_back(r.path);
        return paths;
    }
};

TEST_F(AvatarTest, DefaultPicturesAnswerAtOnceWithoutAnyDownload) {
    struct Case {
        const char* name;
        std::optional<json> player;
        std::string picture;
    };
    // With "0" or empty text the gender decides, and only 1 gives the male picture: 0 and 2 both
    // give the female one. Having no record at all gives the male picture.
    const std::vector<Case> cases = {
        {"no picture, gender 0", json{{"uid", 3}, {"avatar", "0"}, {"gender", 0}}, utils::ICON_FEMALE},
        {"no picture, gender 1", json{{"uid", 3}, {"avatar", "0"}, {"gender", 1}}, utils::ICON_MALE},
        {"empty text, gender 2", json{{"uid", 3}, {"avatar", ""}, {"gender", 2}}, utils::ICON_FEMALE},
        {"customer service", json{{"uid", 1}, {"avatar", "-1"}, {"gender", 0}}, utils::ICON_KEFU},
        {"no record", std::nullopt, utils::ICON_MALE},
        // Names from the server that would leave the cache folder count as no picture.
        {"climbs out", json{{"uid", 3}, {"avatar", "../../escaped"}, {"gender", 1}}, utils::ICON_MALE},
        {"climbs out below", json{{"uid", 3}, {"avatar", "a/../../../escaped"}, {"gender", 0}}, utils::ICON_FEMALE},
        {"absolute", json{{"uid", 3}, {"avatar", "/tmp/escaped"}, {"gender", 0}}, utils::ICON_FEMALE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = c.player ? utils::AvatarRecord::of(*c.player) : nullptr;
        // The callback's argument has three states: true when a real picture is shown, and empty
        // when a default was used. Callers must therefore not read a missing value as a failure.
        std::vector<std::optional<bool>> calls;
        auto sprite = utils::getTablePlayerIcon(record, [&](std::optional<bool> shown) { calls.push_back(shown); });
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->source(), c.picture);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_FALSE(calls[0]) << "called without an argument";
        // A default picture also marks the record as loaded, since nothing more is to come for it.
        if (record) {
            EXPECT_TRUE(record->loadAvatarSuccess);
        }
        EXPECT_TRUE(utils::loadQue.empty());
    }
    // Gives a download started by mistake time to reach the server, so that the zero count below
    // means something.
    clock.advance(0.5);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(folder / "escaped.img"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/escaped.img"));
}

TEST_F(AvatarTest, DownloadsRunOneAtATimeIntoOwnAndOtherCacheFiles) {
    server.route("GET", "/work/face.jpg", TestHttpReply{200, {}, "image/jpeg", "face bytes"});
    server.route("GET", "/work/12/pic.jpg", TestHttpReply{200, {}, "image/jpeg", "pic bytes"});
    // The player's own picture is cached with the ending ".jpg" and other players' pictures with
    // ".img", so the same avatar name leads to two separate files.
    auto own = utils::AvatarRecord::of({{"uid", 7}, {"avatar", "face"}, {"gender", 1}});
    // The uid is text here and a number in the other records; both forms have to work.
    auto other = utils::AvatarRecord::of({{"uid", "9"}, {"avatar", "face"}, {"gender", 0}});
    auto nested = utils::AvatarRecord::of({{"uid", 10}, {"avatar", "12/pic"}, {"gender", 0}});
    std::vector<std::string> shown;
    // Notes a name only when the callback reports true. The inner lambda outlives this call, so it
    // copies `who` but refers to `shown`, which lives until the end of the test.
    auto note = [&](const char* who) { return [&shown, who](std::optional<bool> s) { if (s && *s) shown.push_back(who); }; };

    auto ownSprite = utils::getTablePlayerIcon(own, note("own"));
    auto otherSprite = utils::getTablePlayerIcon(other, note("other"));
    auto nestedSprite = utils::getTablePlayerIcon(nested, note("nested"));
    EXPECT_EQ(ownSprite->source(), utils::ICON_MALE) << "placeholder until the picture arrives";
    EXPECT_EQ(otherSprite->source(), utils::ICON_FEMALE);
    // The record being downloaded stays in the queue until it is done, so all three are counted
    // although one has already started.
    EXPECT_EQ(utils::loadQue.size(), 3u);
    EXPECT_EQ(tq::HTTP::client().activeCount(), 1u) << "one download at a time";
    EXPECT_EQ(utils::inQueloading, 1);

    // Sampled during pumping, because looking only at the end could not reveal two downloads that
    // overlapped for a moment.
    std::size_t mostInFlight = 0;
    ASSERT_TRUE(test_support::pumpUntil(
        clock, [&] { return shown.size() == 3; },
        [&] { mostInFlight = std::max(mostInFlight, tq::HTTP::client().activeCount()); }));
    EXPECT_EQ(mostInFlight, 1u);
    EXPECT_EQ(shown, (std::vector<std::string>{"own", "other", "nested"}));
    // The same address is fetched twice: the own and the other player's cache files are separate,
    // and neither request reuses the other's result.
    EXPECT_EQ(requestedPaths(), (std::vector<std::string>{"/work/face.jpg", "/work/face.jpg", "/work/12/pic.jpg"}));
    EXPECT_EQ(scratch::readBytes(head("face.jpg")), "face bytes");
    EXPECT_EQ(scratch::readBytes(head("face.img")), "face bytes");
    EXPECT_EQ(scratch::readBytes(head("12/pic.img")), "pic bytes");
    EXPECT_EQ(ownSprite->source(), head("face.jpg")) << "the placeholder is filled in place";
    EXPECT_EQ(nestedSprite->source(), head("12/pic.img"));
    EXPECT_TRUE(own->loadAvatarSuccess);
    // The record lets go of its placeholder once the picture is in, so it does not keep the sprite
    // alive.
    EXPECT_FALSE(own->tempSp);

    // Cached now: a later request shows the file at once and fetches nothing.
    renderer.addImage(head("face.img"), {80, 80});
    // A new record for the same player starts with none of the first one's load state, so the
    // result has to come from the file.
    auto again = utils::AvatarRecord::of(other->player);
    std::optional<bool> result;
    auto cached = utils::getTablePlayerIcon(again, [&](std::optional<bool> s) { result = s; });
    EXPECT_EQ(cached->source(), head("face.img"));
    EXPECT_EQ(result, std::optional<bool>(true));
    EXPECT_TRUE(utils::loadQue.empty());
    EXPECT_EQ(server.requestCount(), 3u);
}

TEST_F(AvatarTest, AFailedDownloadIsTriedOnceMoreThenThePlaceholderStays) {
    int asked = 0;
    server.route("GET", "/work/lost.jpg", TestHttpReply{404, {}, "text/html", "not here"});
    // Fails on the first request and succeeds on the second, which shows that the retry leads to a
    // normal result.
    server.route("GET", "/work/late.jpg", [&](const RecordedRequest&) {
        return ++asked == 1 ? TestHttpReply{500, {}, "text/plain", "busy"}
                            : TestHttpReply{200, {}, "image/jpeg", "late bytes"};
    });
    auto lost = utils::AvatarRecord::of({{"uid", 3}, {"avatar", "lost"}, {"gender", 1}});
    auto late = utils::AvatarRecord::of({{"uid", 4}, {"avatar", "late"}, {"gender", 1}});
    int lostCalls = 0;
    std::optional<bool> lateShown;
    auto lostSprite = utils::getTablePlayerIcon(lost, [&](std::optional<bool>) { ++lostCalls; });
    utils::getTablePlayerIcon(late, [&](std::optional<bool> s) { lateShown = s; });
    ASSERT_TRUE(settle());
    // Extra time after the queue is idle, so that a third attempt would show up in the request
    // list.
    clock.advance(1);

    // A failed record goes to the back of the queue instead of being retried on the spot, so
    // "late" gets its first turn before "lost" gets its second.
    EXPECT_EQ(requestedPaths(),
              (std::vector<std::string>{"/work/lost.jpg", "/work/late.jpg", "/work/lost.jpg", "/work/late.jpg"}));
    EXPECT_EQ(lostCalls, 0) << "never called after two failures";
    EXPECT_EQ(lostSprite->source(), utils::ICON_MALE);
    EXPECT_FALSE(lost->loadAvatarSuccess);
    // The counter ends at 3 after two requests, so it must not be read as the number of downloads
    // made.
    EXPECT_EQ(lost->trytime, 3);
    EXPECT_FALSE(std::filesystem::exists(head("lost.img")));
    EXPECT_EQ(lateShown, std::optional<bool>(true)) << "the second download counts";
    EXPECT_EQ(scratch::readBytes(head("late.img")), "late bytes");
    EXPECT_EQ(utils::inQueloading, 0);
}

TEST_F(AvatarTest, AnUnreadableCachedFileIsDeletedAndFetchedByTheNextRequest) {
    scratch::writeBytes(head("bad.img"), "not an image");  // the renderer knows no such image
    server.route("GET", "/work/bad.jpg", TestHttpReply{200, {}, "image/jpeg", "good bytes"});
    auto first = utils::AvatarRecord::of({{"uid", 3}, {"avatar", "bad"}, {"gender", 1}});
    bool called = false;
    // The file exists, so this request tries to show it, fails and deletes it. It neither queues a
    // download nor calls back; the seat keeps the placeholder until somebody asks again.
    auto sprite = utils::getTablePlayerIcon(first, [&](std::optional<bool>) { called = true; });
    EXPECT_EQ(sprite->source(), utils::ICON_MALE);
    EXPECT_FALSE(std::filesystem::exists(head("bad.img")));
    EXPECT_FALSE(called);
    EXPECT_TRUE(utils::loadQue.empty());

    // A fresh record for the same player stands for the next time the seat is drawn. With the bad
    // file gone, this request goes the download way.
    auto second = utils::AvatarRecord::of(first->player);
    std::optional<bool> shown;
    utils::getTablePlayerIcon(second, [&](std::optional<bool> s) { shown = s; });
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return shown.has_value(); }));
    EXPECT_EQ(scratch::readBytes(head("bad.img")), "good bytes");
}

TEST_F(AvatarTest, ClearingTheQueueLeavesTheDownloadInFlightToNoRecord) {
    // The delay of 0.2 keeps this download running while the queue is cleared and refilled below.
    server.route("GET", "/work/slow.jpg", TestHttpReply{200, {}, "image/jpeg", "slow bytes", 0.2});
    server.route("GET", "/work/next.jpg", TestHttpReply{200, {}, "image/jpeg", "next bytes"});
    auto slow = utils::AvatarRecord::of({{"uid", 3}, {"avatar", "slow"}});
    auto waiting = utils::AvatarRecord::of({{"uid", 4}, {"avatar", "waiting"}});
    auto next = utils::AvatarRecord::of({{"uid", 5}, {"avatar", "next"}});
    bool slowCalled = false;
    std::optional<bool> nextShown;
    utils::getTablePlayerIcon(slow, [&](std::optional<bool>) { slowCalled = true; });
    utils::getTablePlayerIcon(waiting);
    // Removes both records: "waiting" is never requested, while the request for "slow" runs on but
    // no longer has a record to report to.
    utils::clearAsyncInQue();
    EXPECT_TRUE(utils::loadQue.empty());

    // The new request must not start beside the old download, even though the queue looked empty.
    // It begins once "slow" has finished, which the order of the requests confirms.
    utils::getTablePlayerIcon(next, [&](std::optional<bool> s) { nextShown = s; });
    EXPECT_EQ(tq::HTTP::client().activeCount(), 1u) << "waits for the download in flight";
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return nextShown.has_value(); }));
    EXPECT_FALSE(slowCalled);
    EXPECT_FALSE(slow->loadAvatarSuccess);
    EXPECT_EQ(requestedPaths(), (std::vector<std::string>{"/work/slow.jpg", "/work/next.jpg"}));
}

TEST_F(AvatarTest, TheSeatLooksForTheFileTheDownloadWrote) {
    server.route("GET", "/work/face.jpg", TestHttpReply{200, {}, "image/jpeg", "face bytes"});
    server.route("GET", "/work/12/pic.jpg", TestHttpReply{200, {}, "image/jpeg", "pic bytes"});
    server.route("GET", "/work/head/7.jpg", TestHttpReply{200, {}, "image/jpeg", "head bytes"});  // "?9.jpg" is the query
    struct Case {
        json player;
        std::string bytes;
    };
    // Covers the forms a name can take: own, other player's, with a subfolder, and with a query.
    // ".jpg" is appended to the whole name, so "head/7.jpg?9" asks for the path
    // "/work/head/7.jpg".
    const std::vector<Case> downloaded = {
        {{{"uid", 7}, {"avatar", "face"}}, "face bytes"},  // the own picture ends ".jpg"
        {{{"uid", 3}, {"avatar", "face"}}, "face bytes"},
        {{{"uid", 3}, {"avatar", "12/pic"}}, "pic bytes"},
        {{{"uid", 4}, {"avatar", "head/7.jpg?9"}}, "head bytes"},
    };
    // Each callback adds 1 only when it carries true, so reaching 4 means that every picture
    // arrived and its file can be read.
    int shown = 0;
    // The records are temporaries that the caller drops at once, so the avatar code has to keep
    // them alive until their downloads finish.
    for (const Case& c : downloaded)
        utils::getTablePlayerIcon(utils::AvatarRecord::of(c.player), [&](std::optional<bool> s) { shown += s && *s; });
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return shown == 4; }));
    for (const Case& c : downloaded) {
        SCOPED_TRACE(c.player.dump());
        // The lookup gets only the player's data, not the record, so it has to arrive at the same
        // file name by itself. If the two naming rules drift apart, the seat looks for a file that
        // was never written.
        const std::string path = utils::getTableAvatar(c.player);
        EXPECT_EQ(path.rfind(head(""), 0), 0u) << path;
        EXPECT_EQ(scratch::readBytes(path), c.bytes);
    }

    struct Default {
        json player;
        std::string path;
    };
    // Set to the opposite of the first player's gender below, so the result shows whose gender was
    // used.
    game.player = {{"gender", 0}};
    // Empty text and "0" differ here. Empty text follows the gender in `game.player`, which is 0,
    // and gives the female picture although the player has 1; "0" follows the player's own 1 and
    // gives the male one.
    const std::vector<Default> defaults = {
        {{{"uid", 3}, {"avatar", ""}, {"gender", 1}}, utils::ICON_FEMALE},  // by the own gender
        {{{"uid", 3}, {"avatar", "0"}, {"gender", 1}}, utils::ICON_MALE},
        {{{"uid", 1}, {"avatar", "-1"}}, utils::ICON_KEFU},
        {{{"uid", 3}, {"avatar", "x/../../../escaped.jpg"}, {"gender", 0}}, utils::ICON_FEMALE},
    };
    for (const Default& d : defaults) {
        SCOPED_TRACE(d.player.dump());
        EXPECT_EQ(utils::getTableAvatar(d.player), d.path);
    }
    // Switching only the own gender changes the answer for an empty avatar, even when the player
    // data has no gender at all.
    game.player = {{"gender", 1}};
    EXPECT_EQ(utils::getTableAvatar({{"avatar", ""}}), utils::ICON_MALE);
}

TEST_F(AvatarTest, PictureInfoAndOwnPicture) {
    struct Case {
        std::string avatar;
        std::pair<std::string, std::string> info;
    };
    // The first part is what lies between the first slash and the file ending, so "a/b/c.jpg"
    // gives "b/c" and not "c". The second part is the text after the question mark. Without a
    // slash or without an ending, both parts are empty.
    const std::vector<Case> cases = {
        {"head/7.jpg?9", {"7", "9"}},
        {"head/7.png", {"7", ""}},
        {"a/b/c.jpg", {"b/c", ""}},
        {"noslash.jpg", {}},
        {"head/7", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(utils::getPicInfo(c.avatar), c.info) << c.avatar;
    EXPECT_EQ(utils::getPicInfo(std::nullopt), (std::pair<std::string, std::string>{}));

    game.player = {{"uid", 7}, {"avatar", "0"}, {"gender", 0}};
    EXPECT_EQ(utils::getSelfAvatar(), utils::ICON_FEMALE);
    game.player["avatar"] = "me";
    EXPECT_EQ(utils::getSelfAvatar(), head("me.jpg")) << "whether or not it exists yet";
    // A picture the player has just picked takes precedence over the avatar in the player data,
    // and asking for it also copies the path to `game.selfAvatar`.
    game.selfChangeAvatar = folder / "picked.png";
    EXPECT_EQ(utils::getSelfAvatar(), folder / "picked.png");
    EXPECT_EQ(game.selfAvatar, folder / "picked.png");
}

TEST_F(AvatarTest, MallPicturesDownloadAtOnceUnderTheirLastPathPart) {
    server.route("GET", "/mall/items/ticket.png", TestHttpReply{200, {}, "image/png", "ticket bytes"});
    std::optional<network::DownloadResult> result;
    auto sprite = utils::getJJMarketImage(server.url("/mall/items/ticket.png"),
                                          [&](const network::DownloadResult& r) { result = r; });
    // The sprite is returned before the download has finished, so it starts with the placeholder
    // whatever the outcome.
    EXPECT_EQ(sprite->source(), utils::MALL_PLACEHOLDER);
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return result.has_value(); }));
    EXPECT_TRUE(result->success);
    EXPECT_EQ(scratch::readBytes(head("jjmarket/ticket.png")), "ticket bytes");

    // The file is named by the path alone; names that leave the folder are never fetched.
    server.route("GET", "/mall/card.png", TestHttpReply{200, {}, "image/png", "card bytes"});
    struct Case {
        const char* address;
        const char* file;  // nullptr: refused, nothing fetched
    };
    // The query and the fragment are cut off before the last path part is taken, so "../../x" in a
    // query does no harm. A last part that is ".." or empty gives no usable file name.
    const Case cases[] = {
        {"/mall/card.png?v=2", "jjmarket/card.png"},
        {"/mall/card.png?dir=../../x#y", "jjmarket/card.png"},
        {"/mall/..", nullptr},
        {"/mall/..?v=1", nullptr},
        {"/mall/", nullptr},
    };
    // Starts at 1 because the ticket picture above is already in the server's count.
    std::size_t fetched = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Removes the copy left by the previous case, so the bytes found afterwards must come from
        // this case's own download.
        std::filesystem::remove(head("jjmarket/card.png"));
        result.reset();
        auto sprite = utils::getJJMarketImage(server.url(c.address), [&](const network::DownloadResult& r) { result = r; });
        EXPECT_EQ(sprite->source(), utils::MALL_PLACEHOLDER);
        if (c.file) {
            ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return result.has_value(); }));
            EXPECT_TRUE(result->success);
            EXPECT_EQ(scratch::readBytes(head(c.file)), "card bytes");
            ++fetched;
        }
        // Also waited for in the refused cases, where no callback marks the end, so that an
        // unwanted request would have arrived before the count is compared.
        clock.advance(0.5);
        EXPECT_EQ(server.requestCount(), fetched);
    }
}

}  // namespace
