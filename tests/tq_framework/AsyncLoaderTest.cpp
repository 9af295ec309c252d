/*
 * Checks that tq::AsyncLoader works through a list of images and sprite sheets in order, after
 * loadRes has returned, and that a failed entry does not stop the ones behind it. The fixture
 * writes a one-frame sheet description and registers images with the renderer; the tests queue
 * entries, advance the clock so that they load, then compare what the callbacks recorded. The
 * frame cache is a shared instance, so a callback can note whether the sheet's frame had arrived
 * by its turn.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <engine/Sprite.h>

#include "engine/ScratchFolder.h"
#include "support/EngineTest.h"
#include "tq_framework/AsyncLoader.h"

namespace {

namespace loader = tq::AsyncLoader;

// A sheet description with one frame, "chip.png", on its image.
const char* kSheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>chip.png</key><dict>
      <key>frame</key><string>{{0,0},{32,32}}</string>
      <key>offset</key><string>{0,0}</string>
      <key>sourceSize</key><string>{32,32}</string>
    </dict>
  </dict>
  <key>metadata</key><dict><key>format</key><integer>2</integer></dict>
</dict></plist>)";

class AsyncLoaderTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        scratch::writeBytes(dir / "chips.plist", kSheet);
        renderer.addImage("bg.png", {800, 480});
        renderer.addImage("chips.png", {64, 64});
    }
    // A callback that records what it got, and whether the sheet's frame was there by then.
    loader::Callback record(const std::string& tag) {
        // The three pushes keep the vectors in step, so index i is the same callback in each. The
        // lambda holds `this`, so the fixture must outlive the load.
        return [this, tag](const loader::Loaded& loaded) {
            done.push_back(tag);
            got.push_back(loaded);
            frameSeen.push_back(engine::SpriteFrameCache::instance().getSpriteFrame("chip.png") != nullptr);
        };
    }

    scratch::ScratchFolder dir;
    std::vector<std::string> done;
    std::vector<loader::Loaded> got;
    std::vector<bool> frameSeen;
};

TEST_F(AsyncLoaderTest, LoadsEntriesInOrderOneAfterTheOther) {
    loader::loadRes({
        loader::image("bg.png", record("bg")),
        loader::spriteSheet(dir / "chips.plist", "chips.png", record("sheet")),
        loader::image("missing.png", record("missing")),  // fails, and the loads go on
        loader::image("bg.png"),                          // no callback
        loader::spriteSheet(dir / "nothing.plist", "chips.png", record("no sheet")),
    });
    EXPECT_TRUE(done.empty()) << "nothing loads during the call";
    EXPECT_EQ(engine::SpriteFrameCache::instance().getSpriteFrame("chip.png"), nullptr);

    frame();
    clock.advance(0.1);
    // Five entries give four tags: the one without a callback leaves no trace, and "no sheet"
    // after it shows that the loader got past it.
    ASSERT_EQ(done, (std::vector<std::string>{"bg", "sheet", "missing", "no sheet"}));
    EXPECT_EQ(frameSeen, (std::vector<bool>{false, true, true, true})) << "each entry after the one before";

    // "no sheet" fails although chips.png is registered, because its description file was never
    // written.
    const bool ok[] = {true, true, false, false};
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].ok, ok[i]) << done[i];
    ASSERT_TRUE(got[0].texture);
    EXPECT_EQ(got[0].texture->path(), "bg.png");
    EXPECT_EQ(got[1].sheet, dir / "chips.plist");
    ASSERT_TRUE(got[1].texture);
    EXPECT_EQ(got[1].texture->path(), "chips.png");
    EXPECT_EQ(engine::SpriteFrameCache::instance().getSpriteFrame("chip.png")->texturePath, "chips.png");
}

TEST_F(AsyncLoaderTest, SkipsEntriesWithoutAnImage) {
    loader::loadRes({loader::image("", record("empty")), loader::spriteSheet(dir / "chips.plist", "", record("no image")),
                     loader::image("bg.png", record("bg"))});
    clock.advance(0.1);
    // The two entries with an empty image name never call back, not even with ok false.
    EXPECT_EQ(done, std::vector<std::string>{"bg"});
    loader::loadRes({});
    clock.advance(0.1);
    EXPECT_EQ(done.size(), 1u);
}

TEST_F(AsyncLoaderTest, WithoutARendererOnlySheetFramesLoad) {
    // The images stay registered from SetUp, so bg.png fails here for want of a renderer, while
    // the sheet's frames come from the description file on disk.
    director.setRenderer(nullptr);
    loader::loadRes({loader::image("bg.png", record("bg")),
                     loader::spriteSheet(dir / "chips.plist", "chips.png", record("sheet"))});
    clock.advance(0.1);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[0].ok);
    EXPECT_EQ(got[0].texture, nullptr);
    EXPECT_TRUE(got[1].ok);
    EXPECT_NE(engine::SpriteFrameCache::instance().getSpriteFrame("chip.png"), nullptr);
}

}  // namespace
