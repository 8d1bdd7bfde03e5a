#pragma once

#include <memory>

#include "platform/clock.h"

namespace kudo {

// The system clock in local time, through the standard library.
std::unique_ptr<Clock> MakeSystemClock();

}  // namespace kudo
