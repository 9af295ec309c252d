/*
 * Tests downloads, the image cache, uploads and sprite loading over real HTTP to a local test
 * server. A test sets up routes, starts a request, and calls settle() to run the clock until the
 * client is idle; only then does it look at callbacks, files and sprites. Cached images live under
 * a writable folder inside the scratch folder, named by the MD5 of their address. The HTTP client,
 * network state, file utilities and log capture are process-wide, so the fixture resets them after
 * each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Md5.h"
#include "engine/ScratchFolder.h"
#include "engine/Sprite.h"
#include "framework_extend/network.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "sim/TestHttpServer.h"
#include "tq_framework/net/HTTP.h"

namespace {

using network::DownloadResult;
using test_support::TestHttpReply;
using test_support::TestHttpServer;

class NetworkTest : public testsupport::EngineTest {
protected:
    NetworkTest() {
        engine::FileUtils::shared().setWritablePathOverride(folder.path() + "writable");
        // The lambda reads the member when it is called, so a test steers later draws just by
        // assigning to draw.
        network::setRandomDraw([this] { return draw; });
    }
    // The body runs before the members are destroyed, so the client is reset while the server and
    // the scratch folder still exist.
    ~NetworkTest() override {
        tq::HTTP::reset();
        network::reset();
        engine::FileUtils::shared().reset();
        engine::log::setCapture(nullptr);
    }

    // Requests complete only as the clock is driven, so results are read after this has returned
    // true. Tests assert on it because later lines rely on the finished request.
    bool settle() {
        return test_support::waitOverHttp(clock, [] { return tq::HTTP::client().activeCount() == 0; });
    }
    // Works out the cache file independently of the loader, so tests can plant, remove or inspect
    // it.
    std::string cacheFileOf(const std::string& url) { return network::cachedir__() + engine::md5Hex(url); }

    scratch::ScratchFolder folder;
    TestHttpServer server;
    int draw = 1;  // never asks for a fresh copy unless a test says so
};

TEST_F(NetworkTest, DownloadWritesOnlyStatus200BodiesAndTellsTheCallbacksInOrder) {
    server.route("GET", "/avatar.jpg", TestHttpReply{200, {}, "image/jpeg", std::string(300, 'J')});
    server.route("GET", "/gone.jpg", TestHttpReply{404, {}, "text/html", "<h1>Not Found</h1>"});
    std::vector<std::string> calls;
    // Both callbacks write to one list, which makes their order relative to each other visible.
    auto cb = [&](const DownloadResult& r) {
        calls.push_back("cb " + std::string(r.success ? "ok " : "fail ") + std::to_string(r.status) + " " +
                        std::to_string(r.size));
    };
    auto errorCb = [&](const engine::HttpResponse& e) { calls.push_back("error " + std::to_string(e.status)); };

    const std::string saved = folder / "a/b/c/avatar.jpg";  // folders made first
    network::download(server.url("/avatar.jpg"), saved, cb, {}, errorCb);
    ASSERT_TRUE(settle());
    EXPECT_EQ(scratch::readBytes(saved), std::string(300, 'J'));
    EXPECT_EQ(calls, (std::vector<std::string>{"cb ok 200 300"}));

    calls.clear();
    const std::string missing = folder / "a/gone.jpg";
    network::download(server.url("/gone.jpg"), missing, cb, {}, errorCb);
    ASSERT_TRUE(settle());
    // A refused download reaches both callbacks, errorCb first, and the reported size is 0
    // although the error page had a body.
    EXPECT_EQ(calls, (std::vector<std::string>{"error 404", "cb fail 404 0"}));
    EXPECT_FALSE(std::filesystem::exists(missing)) << "an error page is never written";

    calls.clear();
    // The closing true makes the server drop the connection, so no status arrives and the error
    // carries 0.
    server.route("GET", "/broken", TestHttpReply{200, {}, "text/plain", "never", 0, true});
    network::download(server.url("/broken"), folder / "a/broken.bin", cb, {}, errorCb);
    ASSERT_TRUE(settle());
    EXPECT_EQ(calls, (std::vector<std::string>{"error 0"})) << "a failure on the way reaches only errorCb";
    EXPECT_FALSE(std::filesystem::exists(folder / "a/broken.bin"));
}

TEST_F(NetworkTest, DownloadIntoKeepsNamesFromOutsideInsideTheirFolder) {
    server.route("GET", "/pic", TestHttpReply{200, {}, "image/jpeg", "picture bytes"});
    const std::string target = folder / "avatars/";
    // A climb out, a climb hidden behind a folder, an absolute path and an empty name. The second
    // enters avatars/a, steps back to avatars and then above it, ending at escaped.jpg beside the
    // target folder.
    for (const std::string name : {"../escaped.jpg", "a/../../escaped.jpg", "/tmp/escaped.jpg", ""}) {
        SCOPED_TRACE(name);
        std::optional<DownloadResult> result;
        // A return of 0 means that no request was started; the refusal still reaches the callback,
        // so a caller need not handle it separately.
        EXPECT_EQ(network::downloadInto(server.url("/pic"), target, name, [&](const DownloadResult& r) { result = r; }),
                  0u);
        EXPECT_FALSE(result) << "reported on the frame loop, not inside the call";
        // One frame at 30 per second is enough to deliver the report.
        clock.advance(1.0 / 30);
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->success);
    }
    EXPECT_EQ(server.requestCount(), 0u) << "nothing is fetched for a refused name";
    EXPECT_FALSE(std::filesystem::exists(folder / "escaped.jpg"));

    std::optional<DownloadResult> result;
    // The counterpart: a name may hold a subfolder as long as it stays inside. The target comes
    // without its closing slash here, and the two are still joined properly.
    EXPECT_NE(network::downloadInto(server.url("/pic"), folder / "avatars", "12/face.jpg",
                                    [&](const DownloadResult& r) { result = r; }),
              0u);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(result && result->success);
    EXPECT_EQ(result->path, folder / "avatars/12/face.jpg");
    EXPECT_EQ(scratch::readBytes(folder / "avatars/12/face.jpg"), "picture bytes");
}

TEST_F(NetworkTest, RemoteImagesComeFromTheDiskCacheUnlessSmallFlushedOrDrawnAgain) {
    const std::string url = server.url("/img.png");
    server.route("GET", "/img.png", TestHttpReply{200, {}, "image/png", std::string(500, 'N')});
    const std::string cached = cacheFileOf(url);
    std::filesystem::create_directories(network::cachedir__());

    struct Case {
        const char* name;
        std::string url;
        // Size of the file planted in the cache; 0 means none is planted.
        std::size_t cachedBytes;
        int draw;
        bool fromCache;
    };
    // A cached file is used when it is larger than 100 bytes and the draw is not above 95. So 101
    // bytes with a draw of 95 is a hit, while 100 bytes or a draw of 96 goes to the server. With
    // "#flush" the planted file is passed over even though it would qualify.
    const std::vector<Case> cases = {
        {"101 bytes are used", url, 101, 1, true},
        {"100 bytes count as missing", url, 100, 1, false},
        {"no file at all", url, 0, 1, false},
        {"the draw above 95 fetches again", url, 101, 96, false},
        {"95 still uses the cache", url, 101, 95, true},
        {"#flush shares the file and always fetches", url + "#flush", 101, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fetching row leaves its 500 bytes behind, which would count as a hit for the next one.
        std::filesystem::remove(cached);
        if (c.cachedBytes > 0) scratch::writeBytes(cached, std::string(c.cachedBytes, 'C'));
        draw = c.draw;
        const std::size_t before = server.requestCount();
        std::optional<DownloadResult> result;
        network::loadImage(c.url, [&](const DownloadResult& r) { result = r; });
        if (c.fromCache) {
            ASSERT_TRUE(result) << "a cache hit answers inside the call";
            EXPECT_TRUE(result->fromCache);
            EXPECT_EQ(server.requestCount(), before);
            // Planted files are filled with C and the server's reply with N, so the content shows
            // whether the cache file was left alone or replaced.
            EXPECT_EQ(scratch::readBytes(cached), std::string(c.cachedBytes, 'C'));
        } else {
            // A fetch must not answer inside the call, unlike a cache hit; the result is there
            // only after settle().
            EXPECT_FALSE(result);
            ASSERT_TRUE(settle());
            ASSERT_TRUE(result);
            EXPECT_FALSE(result->fromCache);
            EXPECT_EQ(server.requestCount(), before + 1);
            EXPECT_EQ(scratch::readBytes(cached), std::string(500, 'N'));
        }
        EXPECT_TRUE(result->success);
        EXPECT_EQ(result->path, cached);
    }
    // The "#flush" mark is for the loader alone and never reaches the server.
    for (const auto& request : server.requests()) EXPECT_EQ(request.path, "/img.png");
}

TEST_F(NetworkTest, UploadSendsARealMultipartFormWithTheFileFirst) {
    server.route("POST", "/upload.php", TestHttpReply{200, {}, "application/json", R"({"status":1})"});
    const std::string picture = folder / "pick.jpg";
    // Zero bytes and a closing line break are in the content on purpose. Multipart parts are
    // themselves delimited by line breaks, so trimming or text handling would show up as a
    // difference. The explicit lengths keep the zero byte from ending the literal.
    const std::string bytes = std::string("\xff\xd8\xff\xe0", 4) + std::string(2000, '\x01') + std::string("\0\r\n", 3);
    scratch::writeBytes(picture, bytes);

    network::UploadData datas;
    datas.fileFieldName = "pic";
    datas.filePath = picture;
    datas.contentType = "image/jpeg";
    // Nulls are covered on both sides: a null value is sent as "0" and a null name as an empty
    // one.
    datas.extra = {{"uid", 7}, {"token", nullptr}, {nullptr, "x"}, {"nick", "张三"}};
    std::optional<engine::HttpResponse> event;
    EXPECT_NE(network::uploadFileEx([&](const engine::HttpResponse& e) { event = e; }, server.url("/upload.php"), datas),
              0u);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(event && event->completed());
    EXPECT_EQ(event->body, R"({"status":1})");

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].header("Content-Type").find("multipart/form-data; boundary="), std::string::npos);
    const auto& parts = seen[0].parts;
    // The file and four extra fields; the file comes first, so field i is found at parts[i + 1].
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0].name, "pic");
    EXPECT_EQ(parts[0].filename, "pick.jpg");
    EXPECT_EQ(parts[0].contentType, "image/jpeg");
    EXPECT_EQ(parts[0].content, bytes);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"uid", "7"}, {"token", "0"}, {"", "x"}, {"nick", "张三"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(parts[i + 1].name, expected[i].first);
        EXPECT_EQ(parts[i + 1].content, expected[i].second);
        EXPECT_TRUE(parts[i + 1].filename.empty());
    }

    std::string log;
    engine::log::setCapture(&log);
    network::UploadData noFile;
    noFile.fileFieldName = "pic";
    // Without a file path nothing is sent: the return is 0, the log says why, and the server still
    // counts one request.
    EXPECT_EQ(network::uploadFileEx({}, server.url("/upload.php"), noFile), 0u);
    EXPECT_NE(log.find("Need file datas!"), std::string::npos);
    EXPECT_EQ(server.requestCount(), 1u);
}

// Adds a running scene with one 80 by 80 sprite in it and a route for a picture, for tests that
// follow an image as far as the screen.
class SpriteImageTest : public NetworkTest {
protected:
    SpriteImageTest() {
        scene = engine::Scene::create();
        director.runWithScene(scene);
        sprite = engine::Sprite::create();
        sprite->setContentSize({80, 80});
        scene->addChild(sprite);
        server.route("GET", "/face.jpg", TestHttpReply{200, {}, "image/jpeg", std::string(400, 'F')});
    }

    std::shared_ptr<engine::Scene> scene;
    std::shared_ptr<engine::Sprite> sprite;
};

TEST_F(SpriteImageTest, RemoteAddressIsLoadedOncePerSpriteAndShownWhenItDecodes) {
    const std::string url = server.url("/face.jpg");
    // The renderer decodes only paths registered with it, so registering the cache path, or
    // leaving it out, decides whether a download can be shown.
    renderer.addImage(cacheFileOf(url), {96, 96});  // the downloaded file decodes

    // The sprite is handed back when a load was started, nullptr when there was nothing to do. The
    // second call comes while the first is still under way, so the address is remembered from the
    // moment of asking.
    EXPECT_EQ(network::loadRemote(sprite, url), sprite);
    EXPECT_EQ(network::loadRemote(sprite, url), nullptr) << "the same address again does nothing";
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(sprite->source(), cacheFileOf(url));
    EXPECT_EQ(sprite->numberOfRunningActions(), 1u) << "the default fades the sprite in";

    // A file that does not decode: the callback hears of the failure, the image stays.
    server.route("GET", "/bad.jpg", TestHttpReply{200, {}, "image/jpeg", std::string(400, 'B')});
    std::vector<bool> results;
    // The server answers 200, but the cache path was never registered with the renderer. A
    // finished download is therefore not enough for ok to be true.
    network::loadRemote(sprite, server.url("/bad.jpg"),
                        [&](bool ok, const std::string&, const std::shared_ptr<engine::Sprite>& s, bool fromCache) {
                            results.push_back(ok);
                            EXPECT_EQ(s, sprite);
                            EXPECT_FALSE(fromCache);
                        });
    ASSERT_TRUE(settle());
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(sprite->source(), cacheFileOf(url));
}

TEST_F(SpriteImageTest, AFailedRemoteImageCallsBackOnceAndMayBeAskedForAgain) {
    struct Case {
        const char* name;
        TestHttpReply failure;
    };
    const std::vector<Case> cases = {
        {"connection dropped on the way", TestHttpReply{200, {}, "image/jpeg", "never", 0, true}},
        {"refused with 500", TestHttpReply{500, {}, "text/plain", "busy"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh path per row, so neither a cache file nor the address remembered by the sprite
        // carries over from the row before.
        const std::string path = "/flaky" + std::to_string(++n) + ".jpg";
        const std::string url = server.url(path);
        renderer.addImage(cacheFileOf(url), {96, 96});
        int asked = 0;
        // Fails the first request and serves the picture from the second on. The failure is
        // captured by value, so the route keeps its own copy; asked is shared with the checks
        // below.
        server.route("GET", path, [&, failure = c.failure](const test_support::RecordedRequest&) {
            return ++asked == 1 ? failure : TestHttpReply{200, {}, "image/jpeg", std::string(400, 'F')};
        });
        std::vector<bool> results;
        // This callback puts the texture on the sprite itself, and only on success, so the source
        // shows which outcome was reported.
        auto note = [&](bool ok, const std::string& texture, const std::shared_ptr<engine::Sprite>& s, bool) {
            results.push_back(ok);
            if (ok) s->setTexture(texture);
        };
        const std::string before = sprite->source();

        EXPECT_EQ(network::loadRemote(sprite, url, note), sprite);
        ASSERT_TRUE(settle());
        EXPECT_EQ(results, std::vector<bool>{false}) << "the failure is reported, once";
        EXPECT_EQ(sprite->source(), before);
        // A leftover file could be mistaken for a cached image on the second attempt.
        EXPECT_FALSE(std::filesystem::exists(cacheFileOf(url)));

        EXPECT_EQ(network::loadRemote(sprite, url, note), sprite) << "asked for again after the failure";
        ASSERT_TRUE(settle());
        // The list is not cleared between the attempts: the false is from the first, the true from
        // the second.
        EXPECT_EQ(results, (std::vector<bool>{false, true}));
        EXPECT_EQ(sprite->source(), cacheFileOf(url));
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(network::loadRemote(sprite, url, note), nullptr) << "once shown, asked for once";
    }

    // A failure of an earlier address leaves the address the sprite asked for since.
    server.route("GET", "/down.jpg", TestHttpReply{503, {}, "text/plain", "down"});
    const std::string face = server.url("/face.jpg");
    renderer.addImage(cacheFileOf(face), {96, 96});
    // Both loads are under way together. When the first one fails, it may forget only its own
    // address; if it cleared the newer one, the last call here would start a load instead of
    // returning nullptr.
    network::loadRemote(sprite, server.url("/down.jpg"));
    network::loadRemote(sprite, face);
    ASSERT_TRUE(settle());
    EXPECT_EQ(sprite->source(), cacheFileOf(face));
    EXPECT_EQ(network::loadRemote(sprite, face), nullptr);
}

// loadImage has a single callback, so a dropped connection must reach it, whereas download tells
// only errorCb. Status 0 with a nonzero errorCode marks such a failure.
TEST_F(NetworkTest, LoadImageReportsAFailureOnTheWayToItsCallback) {
    server.route("GET", "/cut.png", TestHttpReply{200, {}, "image/png", "never", 0, true});
    std::vector<DownloadResult> results;
    network::loadImage(server.url("/cut.png"), [&](const DownloadResult& r) { results.push_back(r); });
    ASSERT_TRUE(settle());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].success);
    EXPECT_EQ(results[0].status, 0);
    EXPECT_NE(results[0].errorCode, 0);
}

TEST_F(SpriteImageTest, ACompletionAfterTheSpriteIsGoneTouchesNothing) {
    const std::string url = server.url("/face.jpg");
    renderer.addImage(cacheFileOf(url), {96, 96});
    std::vector<bool> spriteSeen;
    // The callback does not capture the sprite, as that would keep it alive and defeat the test.
    network::loadRemote(sprite, url, [&](bool, const std::string&, const std::shared_ptr<engine::Sprite>& s, bool) {
        spriteSeen.push_back(s != nullptr);
    });
    // The scene and the fixture each hold a reference, and both are dropped before the reply is
    // handled. The callback still runs once, with a null sprite.
    sprite->removeFromParent();
    sprite.reset();
    ASSERT_TRUE(settle());
    EXPECT_EQ(spriteSeen, std::vector<bool>{false});
}

TEST_F(SpriteImageTest, LocalPathsAreShownAtOnceAndRemoteOnesGoToTheNetwork) {
    const std::string avatar = folder / "avatar_12.jpg";
    scratch::writeBytes(avatar, "jpeg");
    renderer.addImage(avatar, {64, 64});
    // A local image is shown inside the call, so there is nothing to settle and the sprite comes
    // back as a sign of success.
    EXPECT_EQ(network::loadCheckRemote(sprite, avatar), sprite);
    EXPECT_EQ(sprite->source(), avatar);

    // A file that exists but does not decode is not shown.
    const std::string broken = folder / "broken.jpg";
    scratch::writeBytes(broken, "junk");
    // The file is on disk but unknown to the renderer, so the call gives nullptr and the earlier
    // picture stays.
    EXPECT_EQ(network::loadCheckRemote(sprite, broken), nullptr);
    EXPECT_EQ(sprite->source(), avatar);

    // A resource path that is no file of its own goes through the search paths.
    const std::string resourceFolder = folder / "res/";
    scratch::writeBytes(resourceFolder + "texture/common/icon_male.png", "png");
    engine::FileUtils::shared().addSearchPath(resourceFolder);
    renderer.addImage("texture/common/icon_male.png", {40, 40});
    EXPECT_EQ(network::loadCheckRemote(sprite, "texture/common/icon_male.png"), sprite);
    // The source keeps the short name it was asked for, not the full path found through the search
    // folder.
    EXPECT_EQ(sprite->source(), "texture/common/icon_male.png");

    const std::string url = server.url("/face.jpg");
    renderer.addImage(cacheFileOf(url), {96, 96});
    // For a remote address nullptr does not mean failure: the load has started, and the picture
    // appears after settle().
    EXPECT_EQ(network::loadCheckRemote(sprite, url), nullptr);
    ASSERT_TRUE(settle());
    EXPECT_EQ(sprite->source(), cacheFileOf(url));

    // A null sprite is accepted and gives nullptr, for either function.
    EXPECT_EQ(network::loadCheckRemote(nullptr, url), nullptr);
    EXPECT_EQ(network::loadRemote(nullptr, url), nullptr);
}

TEST_F(SpriteImageTest, ChangeDisplayFrameShowsACachedFrameOrCutsAnImageToTheSpritesSize) {
    auto frame = std::make_shared<engine::SpriteFrame>();
    frame->texturePath = "atlas.png";
    frame->rect = {10, 10, 30, 20};
    frame->originalSize = {30, 20};
    engine::SpriteFrameCache::instance().addSpriteFrame(frame, "tigger-times3.png");
    // The leading # selects the frame cache; the frame itself is stored under the name without it.
    network::changeDisplayFrame(sprite, "#tigger-times3.png");
    EXPECT_EQ(sprite->spriteFrame(), frame);

    // Showing a frame changes the sprite's size, so the size is set again to give the cut below a
    // known height.
    sprite->setContentSize({80, 80});
    renderer.addImage("texture/vip/VIP2.png", {120, 50});
    network::changeDisplayFrame(sprite, "texture/vip/VIP2.png", 60);
    ASSERT_TRUE(sprite->spriteFrame());
    EXPECT_EQ(sprite->spriteFrame()->texturePath, "texture/vip/VIP2.png");
    // The width is the 60 passed in and the height the sprite's own 80; neither comes from the
    // image, which is 120 by 50. The sprite then takes on the size of the cut.
    EXPECT_EQ(sprite->spriteFrame()->rect, (engine::Rect{0, 0, 60, 80}));
    EXPECT_EQ(sprite->contentSize(), (engine::Size{60, 80}));

    network::changeDisplayFrame(sprite, "texture/vip/none.png");  // neither a frame nor an image
    EXPECT_EQ(sprite->spriteFrame()->texturePath, "texture/vip/VIP2.png");
}

}  // namespace
