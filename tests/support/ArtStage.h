#pragma once

// An off-screen window over the plain art set for tests that draw a screen and keep its
// picture: the art set, a director on the fake clock, a writable folder of their own and the
// screen, made and dropped in that order.

#include <string>

#include "support/ArtSet.h"
#include "support/EngineTest.h"
#include "support/NetFixture.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"

namespace test_support {

struct ArtStage {
    ScopedArtSet images{artSetFolder()};
    testsupport::ScopedDirector env{false};
    ScopedWritableFolder folder;
    OffscreenScreen screen{env.director, {artSetFolder()}};

    // Draws a frame, writes it as build/test-output/<area>/<file> and reads it back (not
    // loaded when the frame could not be drawn or written).
    PngImage save(const std::string& area, const std::string& file) {
        const std::string path = testOutputDir(area) + "/" + file;
        if (!screen.drawAndSave(path)) return {};
        return loadPng(path);
    }
};

}  // namespace test_support
