#pragma once
// A fresh director per test: reset, driven by a FakeClock (clock.advance(s) runs frames of
// 1/30 s), a design-size frame (800 x 480) and, unless a test says otherwise, a
// RecordingRenderer. ScopedDirector is the same for fixtures of their own.

#include <gtest/gtest.h>

#include "engine/Clock.h"
#include "engine/Director.h"
#include "support/RecordingRenderer.h"

namespace testsupport {

class ScopedDirector {
public:
    explicit ScopedDirector(bool withRenderer = true);
    ~ScopedDirector();
    ScopedDirector(const ScopedDirector&) = delete;
    ScopedDirector& operator=(const ScopedDirector&) = delete;

    engine::FakeClock clock;
    RecordingRenderer renderer;
    engine::Director& director;
};

class EngineTest : public ::testing::Test {
protected:
    EngineTest() : env_(true), clock(env_.clock), renderer(env_.renderer), director(env_.director) {}

    // Runs one frame without moving time.
    void frame() { director.frame(); }

    ScopedDirector env_;
    engine::FakeClock& clock;
    RecordingRenderer& renderer;
    engine::Director& director;
};

}  // namespace testsupport
