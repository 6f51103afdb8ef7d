// What the time utilities' stand-ins hold (timeutil_standin.cpp).
#pragma once

#include <cstdint>

void nq_standin_set_localtime(bool present, uint32_t seconds);
void nq_standin_set_system_text(int32_t id, const char* text);
void nq_standin_clear_system_texts();
