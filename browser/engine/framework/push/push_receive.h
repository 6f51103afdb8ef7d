// Connectionless pushes as they arrive (WDP port 2948 over UDP or SMS): the WSP push PDU
// (transaction id and PDU type first) goes to the push application dispatch.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wapstack/wdp_address.h"

void WspPushDatagramReceive(const uint8_t* data, uint32_t length, const WdpAddress* sender);
