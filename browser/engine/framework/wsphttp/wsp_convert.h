// Between HTTP headers and WSP's binary headers: a request's header list encoded for WSP
// (Content-Type first, as the Post splits it off), a reply's content type and headers decoded
// into a header list, and WSP status octets as HTTP statuses.
#pragma once

#include <cstdint>

struct NqMID;

// A new block of WSP headers for the MIME header list, or null when it has none.
NqMID* WspEncodeHeaders(NqMID* list);
// A new MIME header list: Content-Type, then the headers that read; decoding stops at the
// first field that does not.
NqMID* WspDecodeHeaders(const uint8_t* contentType, int32_t contentTypeLength,
                        const uint8_t* headers, int32_t headersLength);
int32_t WspStatusToHttp(uint8_t status);
