// What the time utilities' stand-in holds (timeutil_standin.cpp).
#pragma once

#include <cstdint>

void nq_standin_set_localtime(bool present, uint32_t seconds);
