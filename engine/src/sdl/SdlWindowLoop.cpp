// The desktop frame loop: SDL events in, one director frame per tick of the real clock.

#include <SDL.h>

#include <chrono>
#include <thread>

#include "engine/Backend.h"
#include "engine/Director.h"
#include "engine/Redraw.h"
#include "engine/TextInput.h"
#include "sdl/BackendRenderer.h"

namespace engine {

namespace {

// What the loop remembers between events.
struct InputState {
    bool mouseDown = false;    // the left button is down: touch 0 is active
    bool background = false;   // focus was lost and not yet regained
    bool quit = false;
};

void handleEvent(const SDL_Event& e, Director& director, sdl::BackendRenderer* renderer, InputState& state) {
    redraw::request();  // input, or the window shown, moved or uncovered
    auto touch = [&](TouchEvent::Phase phase, int x, int y) {
        director.handleTouch({phase, 0, {static_cast<float>(x), static_cast<float>(y)}});
    };
    switch (e.type) {
    case SDL_QUIT:
        state.quit = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && !state.mouseDown) {
            state.mouseDown = true;
            touch(TouchEvent::Phase::Began, e.button.x, e.button.y);
        }
        break;
    case SDL_MOUSEMOTION:
        if (state.mouseDown) touch(TouchEvent::Phase::Moved, e.motion.x, e.motion.y);
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && state.mouseDown) {
            state.mouseDown = false;
            touch(TouchEvent::Phase::Ended, e.button.x, e.button.y);
        }
        break;
    // Typing reaches the edit box being edited (TextInput ignores it when there is none).
    case SDL_TEXTINPUT:
        TextInput::instance().insertText(e.text.text);
        break;
    case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_BACKSPACE) TextInput::instance().deleteBackward();
        if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) TextInput::instance().pressReturn();
        break;
    case SDL_KEYUP:
        if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)
            director.handleKey({KeyEvent::Key::Back, true});
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (renderer) renderer->windowUncovered();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            state.quit = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (state.mouseDown) {
                // The button may come up outside the window; never leave a touch open.
                state.mouseDown = false;
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                touch(TouchEvent::Phase::Cancelled, x, y);
            }
            if (!state.background) {
                state.background = true;
                director.handleAppEvent(AppEvent::EnterBackground);
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // Only a return from the background: the first focus of a new window is none.
            if (state.background) {
                state.background = false;
                director.handleAppEvent(AppEvent::EnterForeground);
            }
            break;
        }
        break;
    }
}

// Until the next frame is due: the director's idle work while it has something to wait for
// (an answer that arrives meanwhile is taken at once, not a frame later), then sleep.
void waitForFrame(const Director& director, std::chrono::steady_clock::time_point next) {
    while (const auto& work = director.idleWork()) {
        const double left = std::chrono::duration<double>(next - std::chrono::steady_clock::now()).count();
        if (left <= 0) return;
        if (!work(left)) break;
    }
    std::this_thread::sleep_until(next);
}

}  // namespace

int runWindowLoop(Director& director, Renderer& renderer, int maxFrames) {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return 0;
    Renderer* previous = director.renderer();
    auto* backend = dynamic_cast<sdl::BackendRenderer*>(&renderer);
    director.setRenderer(&renderer);
    if (Size frame = framePixelSize(renderer); frame.width > 0 && frame.height > 0) director.setFrameSize(frame);

    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(director.animationInterval()));
    auto next = Clock::now();
    InputState state;
    int frames = 0;
    // Text input events only while an edit box is being edited.
    TextInput::instance().setKeyboardHandler([](bool open) { open ? SDL_StartTextInput() : SDL_StopTextInput(); });
    if (TextInput::instance().focused()) SDL_StartTextInput();
    else SDL_StopTextInput();
    while (!director.isEnding()) {
        SDL_Event e;
        while (!state.quit && SDL_PollEvent(&e)) handleEvent(e, director, backend, state);
        if (state.quit || director.isEnding()) break;
        director.frame();
        if (++frames == maxFrames) break;
        next += interval;
        auto now = Clock::now();
        if (next + 5 * interval < now) next = now;  // far behind (a stall): do not race to catch up
        else waitForFrame(director, next);
    }
    TextInput::instance().setKeyboardHandler(nullptr);
    director.setRenderer(previous);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    return frames;
}

}  // namespace engine
