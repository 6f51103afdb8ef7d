// What the event module's stand-ins saw (event_standin.cpp).
#pragma once

#include <cstdint>

extern volatile uint32_t gDevWakeEventLoopCount;
