#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/Backend.h"
#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/TouchDispatcher.h"

using engine::Director;
using engine::RenderSettings;
using engine::Vec2;

namespace {

// Records what reaches the running scene: touches (design points), back keys and the
// application events, as short strings in order.
class SdlWindowLoop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        director.reset();
        RenderSettings settings;
        settings.width = 1600;  // two pixels per design point, no side margins
        settings.height = 960;
        renderer = engine::makeHeadlessRenderer(settings);

        auto scene = engine::Scene::create();
        auto touches = engine::TouchListener::create();
        touches->hitTest = false;
        auto note = [this](const char* what, const engine::Touch& t) {
            seen.push_back(std::string(what) + " " + std::to_string(static_cast<int>(t.location.x)) + "," +
                           std::to_string(static_cast<int>(t.location.y)));
        };
        touches->onBegan = [note](const engine::Touch& t) { note("began", t); return true; };
        touches->onMoved = [note](const engine::Touch& t) { note("moved", t); };
        touches->onEnded = [note](const engine::Touch& t) { note("ended", t); };
        touches->onCancelled = [note](const engine::Touch& t) { note("cancelled", t); };
        scene->addTouchListener(touches);
        auto keys = engine::KeyListener::create();
        keys->onReleased = [this](engine::KeyEvent::Key k) {
            seen.push_back(k == engine::KeyEvent::Key::Back ? "back" : "other key");
            return true;
        };
        scene->addKeyListener(keys);
        director.eventDispatcher().addListener("app_enter_background", [this](const auto&) { seen.push_back("background"); });
        director.eventDispatcher().addListener("app_enter_foreground", [this](const auto&) { seen.push_back("foreground"); });
        director.runWithScene(scene);
    }
    void TearDown() override {
        director.reset();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    static void mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
        }
        push(e);
    }
    static void key(Uint32 type, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        push(e);
    }
    static void window(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        push(e);
    }

    Director& director = Director::instance();
    std::unique_ptr<engine::Renderer> renderer;
    std::vector<std::string> seen;
};

TEST_F(SdlWindowLoop, MouseIsTouchZeroKeysAndFocusReachTheDirector) {
    window(SDL_WINDOWEVENT_FOCUS_GAINED);     // a new window's first focus is no return
    mouse(SDL_MOUSEMOTION, 10, 10);           // no button: no touch
    mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
    mouse(SDL_MOUSEMOTION, 300, 400);
    mouse(SDL_MOUSEBUTTONDOWN, 0, 0, SDL_BUTTON_RIGHT);
    mouse(SDL_MOUSEBUTTONUP, 500, 900);
    key(SDL_KEYDOWN, SDLK_ESCAPE);            // the back key acts on release
    key(SDL_KEYUP, SDLK_ESCAPE);
    key(SDL_KEYUP, SDLK_a);
    mouse(SDL_MOUSEBUTTONDOWN, 40, 60);
    window(SDL_WINDOWEVENT_FOCUS_LOST);       // an open touch is cancelled
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    window(SDL_WINDOWEVENT_FOCUS_GAINED);
    mouse(SDL_MOUSEBUTTONUP, 40, 60);         // its button-up comes too late to count

    EXPECT_EQ(engine::runWindowLoop(director, *renderer, 2), 2);
    EXPECT_EQ(director.frameSize(), engine::Size(1600, 960));
    const std::vector<std::string> expected{
        "began 50,380", "moved 150,280", "ended 250,30", "back", "began 20,450",
    };
    ASSERT_GE(seen.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 5), expected);
    // The cancel reports where the mouse is now, which a test cannot place.
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[5].rfind("cancelled", 0), 0u) << seen[5];
    EXPECT_EQ(seen[6], "background");
    EXPECT_EQ(seen[7], "foreground");
    EXPECT_EQ(director.renderer(), nullptr);  // what was set before the loop
}

TEST_F(SdlWindowLoop, StopsOnWindowCloseOrWhenTheDirectorEnds) {
    // SDL may hold a pushed event back until the next poll, so allow one frame.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_LE(engine::runWindowLoop(director, *renderer, 100), 1);

    window(SDL_WINDOWEVENT_CLOSE);
    EXPECT_LE(engine::runWindowLoop(director, *renderer, 100), 1);

    int frames = 0;
    director.scheduler().schedule([&](double) {
        if (++frames == 3) director.end();
    }, 0);
    EXPECT_EQ(engine::runWindowLoop(director, *renderer, 100), 3);
}

TEST_F(SdlWindowLoop, RunsAtTheDirectorsFrameRate) {
    Uint64 start = SDL_GetTicks64();
    EXPECT_EQ(engine::runWindowLoop(director, *renderer, 7), 7);
    Uint64 elapsed = SDL_GetTicks64() - start;
    EXPECT_GE(elapsed, 6 * 1000 / 30 - 5);  // six waits between seven frames
    EXPECT_LT(elapsed, 2000u);
}

// Between frames the loop hands the wait to the director's idle work (the HTTP client waits on
// its sockets there); it never runs past the next frame, and work with nothing to wait for
// leaves the loop to sleep.
TEST_F(SdlWindowLoop, IdleWorkFillsTheWaitsBetweenFramesWithoutSlowingThem) {
    const double interval = director.animationInterval();
    for (const bool busy : {true, false}) {
        SCOPED_TRACE(busy ? "work to wait for" : "nothing to wait for");
        std::vector<double> offered;
        director.setIdleWork([&](double seconds) {
            offered.push_back(seconds);
            if (busy) std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, 0.004)));
            return busy;
        });
        const Uint64 start = SDL_GetTicks64();
        EXPECT_EQ(engine::runWindowLoop(director, *renderer, 5), 5);
        const Uint64 elapsed = SDL_GetTicks64() - start;
        EXPECT_GE(elapsed, 4 * 1000 / 30 - 5);  // four waits between five frames
        EXPECT_LT(elapsed, 2000u);
        ASSERT_FALSE(offered.empty());
        if (busy) { EXPECT_GT(offered.size(), 4u) << "the work is called again while time is left"; }
        else { EXPECT_EQ(offered.size(), 4u) << "once per wait, then the loop sleeps"; }
        for (double seconds : offered) {
            EXPECT_GT(seconds, 0);
            EXPECT_LE(seconds, interval + 1e-3);
        }
    }
}

}  // namespace
