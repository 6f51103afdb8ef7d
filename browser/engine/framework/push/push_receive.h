// Connectionless pushes as they arrive (WDP port 2948 over UDP or SMS): the WSP push PDU
// (transaction id and PDU type first) goes to the push application dispatch.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wapstack/wdp_address.h"

struct NqMID;

void WspPushDatagramReceive(const uint8_t* data, uint32_t length, const WdpAddress* sender);

// A push over a WSP session (the WAP sink's event 77: an NqNetPushBlock and the push's bytes) to
// the same dispatch; a result that is neither delivered nor pending is answered to the proxy. The
// block's proxy reference is given back; the block stays the caller's.
void PushFromWsp(NqMID* block);
