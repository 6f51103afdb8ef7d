// The WSP client protocol's connectionless methods: Get and Post PDUs built behind a one-byte
// transaction id and sent down a connectionless stack. The id counter is shared by every
// connectionless request and starts at a random value (the crypto kit's random bytes), so a
// restarted handset does not repeat the ids of its last run.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wapstack/wnet_buf.h"

struct NqMID;
struct WapLayer;

constexpr uint16_t kWspMethodOutOfRange = 12290;
constexpr uint16_t kWspPduTooLarge = 12296;

struct WspHandle {
    uint16_t index; // 0xFFFF for connectionless requests
    uint16_t tid;
};

// type 0x40-0x5F (Get, extended Get); the layer is the stack's layer that sends (its dgramscb
// carries the PDU). 0xFFFF or the send's status; a refused request sends nothing.
uint16_t WspUnitGetReq(WapLayer* layer, uint8_t type, const char* uri, int32_t uriLength,
                       const uint8_t* headers, int32_t headersLength, WspHandle* out);
// type 0x60-0x7F (Post, extended Post); the data handle's whole size is the body.
uint16_t WspUnitPostReq(WapLayer* layer, uint8_t type, const char* uri, int32_t uriLength,
                        const uint8_t* contentType, int32_t contentTypeLength,
                        const uint8_t* headers, int32_t headersLength, NqMID* data, WspHandle* out);
