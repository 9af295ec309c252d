/*
 * Adds the scheduler's time to an offset fixed on the first call, so later changes of the system
 * clock go unnoticed.
 */
#include "utils/UnixClock.h"

#include <chrono>
#include <cmath>

#include "engine/Director.h"

namespace utils {

std::int64_t unixSeconds() {
    const double now = engine::Director::instance().scheduler().now();
    static const double wallBase =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() - now;
    return static_cast<std::int64_t>(std::floor(wallBase + now));
}

}  // namespace utils
