// Legacy device events: (code, value) pairs from the device layer and the Java side, turned
// into framework events for the fixed receivers; the held keys, so that every key-up reaches
// the sink that got the key-down; the Java key codes.
#pragma once

#include <cstdint>

// 0 when the code was handled, -1 for a code without meaning, a refused value or an exception.
int32_t NqEvent_PostLegacy(int32_t code, int32_t value);
uint16_t NqEvent_NormalizeLegacyKey(uint16_t key);
void NqEvent_LegacyKeyDown(uint16_t key);
void NqEvent_LegacyKeyUp(uint16_t key);
// The number of keys held down now (at most kMAX_SIMUTANEOUS_KEYDOWNS).
int32_t NqEvent_HeldKeyCount();
constexpr int32_t kMAX_SIMUTANEOUS_KEYDOWNS = 16;

extern "C" {
// The suite key of a Java key code, 0 for a key that is consumed, -1 for none.
int32_t DevMapJavaKey(int64_t javaKey);
}
