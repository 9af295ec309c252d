#pragma once
// Whole seconds since 1970 as the client counts them: the wall clock read once, then moved
// on by the scheduler's clock, so waits measured in these seconds follow the scheduler (and a
// test's FakeClock) like every other wait of the client.

#include <cstdint>

namespace utils {

std::int64_t unixSeconds();

}  // namespace utils
