// The connectionless push receiver: a WSP push datagram that arrived on port 2948 (by SMS or
// UDP) with the sender's WDP address.
#pragma once

#include <cstdint>

struct WdpAddress;

void WspPushDatagramReceive(const uint8_t* data, uint32_t length, const WdpAddress* sender);
