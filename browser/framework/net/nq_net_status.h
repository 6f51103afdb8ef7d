// Network statuses and their messages. A status holds an HTTP or internal code in bits 14-0,
// or, with bit 15 set, a device error code (0-255) in bits 23-16. The status map gives each the
// id of a message of the network texts; 0 is no message.
#pragma once

#include <cstdint>

struct NqMID;

constexpr int32_t kNqNetStatusDeviceBit = 0x8000;
constexpr int32_t rNqNet_RangeDeviceStart = 768;
constexpr int32_t rNqNet_RangeDeviceEnd = 1023;
constexpr int32_t kNqNetGenericErrorID = 30; // "Network error"

inline int32_t NqNetStatusHTTPStatus(int32_t status) {
    return status & 0x7FFF;
}
// Whether the status is at most the largest code of the map.
bool NqNetStatusInMap(int32_t status);
int32_t NqNetStatusResID(int32_t status);
// The English text of a message id, nil for an id without one.
const char* NqNetStatusText(int32_t id);
// A new handle with the status's message (the caller owns it); nil when there is none.
NqMID* NqNetStatusMessage(int32_t status);
