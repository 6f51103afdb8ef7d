// Between HTTP headers and WSP's binary headers: a request's header list encoded for WSP
// (Content-Type first, as the Post splits it off), a reply's content type and headers decoded
// into a header list, and WSP status octets as HTTP statuses.
#pragma once

#include <cstdint>

struct NqMID;

// A new block of WSP headers for the MIME header list (which the caller keeps), or null when it
// has none: Content-Type first (its code 0x91 leading), Content-Disposition second, then the
// list's order.
NqMID* WspEncodeHeaders(NqMID* list);
// The same into out from start, never past limit (no out: measures): the octets it takes.
int32_t WspEncodeHeadersInto(uint8_t* out, int32_t start, int32_t limit, NqMID* list);
// A new MIME header list: Content-Type, then the headers that read; decoding stops at the
// first field that does not.
NqMID* WspDecodeHeaders(const uint8_t* contentType, int32_t contentTypeLength,
                        const uint8_t* headers, int32_t headersLength);
int32_t WspStatusToHttp(uint8_t status);
// A text multipart body (its Content-Type and boundary in headers) as a new
// application/vnd.wap.multipart body: the part count as a uintvar, then each part with its
// content type first. Null when the body does not parse.
NqMID* WspEncodeMultipart(NqMID* headers, NqMID* body);
// The same after the octets of prefix (none: nothing before) with the count in one octet: null
// for a multipart of 128 parts or more, which that octet cannot hold.
NqMID* WspEncodeMultipartAfter(NqMID* prefix, NqMID* headers, NqMID* body);
// An application/vnd.wap.multipart body as a new text multipart body; the boundary parameter
// of headers becomes "--VU.Vovazav.Boundary". Null when the body does not parse.
NqMID* WspDecodeMultipart(NqMID* headers, NqMID* body);
