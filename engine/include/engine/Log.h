#pragma once
// Console logging to stderr, gated by a level. Never pass passwords or keys to it.

#include <sstream>
#include <string>

namespace engine::log {

enum class Level { Debug = 0, Info = 1, Warn = 2, Error = 3, Off = 4 };

void setLevel(Level level);
Level level();
bool enabled(Level level);
void write(Level level, const std::string& text);

// Tests capture what would go to stderr (to check that no secret is ever logged).
void setCapture(std::string* sink);

class Line {
public:
    explicit Line(Level level) : level_(level) {}
    ~Line() { write(level_, stream_.str()); }
    template <typename T>
    Line& operator<<(const T& value) {
        stream_ << value;
        return *this;
    }

private:
    Level level_;
    std::ostringstream stream_;
};

// Lets the macro below be one expression: "&" binds after the "<<" chain of the line.
struct Voidify {
    void operator&(const Line&) {}
};

}  // namespace engine::log

// An expression, not an if statement, so it can stand unbraced under an if that has an else.
// The line's parts are only evaluated when the level is on.
#define ENGINE_LOG(lvl)                                                  \
    !::engine::log::enabled(::engine::log::Level::lvl) ? (void)0         \
                                                        : ::engine::log::Voidify() & ::engine::log::Line(::engine::log::Level::lvl)
