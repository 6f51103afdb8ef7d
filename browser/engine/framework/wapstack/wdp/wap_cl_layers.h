// The layer objects of the connectionless stacks: the datagram layer of a connectionless pull
// stack (every datagram goes up as primitive 12) and the connectionless WSP receiver of a
// push-only stack (Push as primitive 8, Reply as primitive 6, anything else dropped).
#pragma once

#include <cstdint>

struct WapLayer;

void WapDatagramLayerInit(WapLayer* layer);
void WapClReceiverInit(WapLayer* layer);

// Parsed fields of a connectionless Push or Reply: offsets and lengths counted from the
// datagram's first byte. False when a length runs past the datagram.
struct WapClPdu {
    uint8_t transactionId;
    uint8_t type;
    uint8_t status; // Reply only
    uint16_t contentType, contentTypeLength, headers, headersLength, data, dataLength;
};
bool WapClPduParse(const uint8_t* data, int32_t length, WapClPdu* out);
// The octets of the encoded content-type value at data (at most length): 0 when malformed.
int32_t WapContentTypeLength(const uint8_t* data, int32_t length);
