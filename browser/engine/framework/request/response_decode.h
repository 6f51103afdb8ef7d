// Decoding of response bodies by their transfer and content codings, at the end of the body
// until the content step takes it over: which responses need it, and the decoded body.
#pragma once

#include <cstdint>

struct NqMID;

// A Content-Transfer-Encoding of base64 or quoted-printable, or a Content-Encoding of gzip,
// x-gzip or deflate.
bool ResponseNeedsDecoding(NqMID* headers);
// A Content-Encoding of gzip, x-gzip or deflate without a transfer coding: inflated as it comes.
bool ResponseNeedsInflating(NqMID* headers);
// The decoded body as a new handle, or null with *failure 20 (a malformed coded body) or 22
// (too large: more than limit bytes, 0 for the largest body taken).
NqMID* ResponseDecodeBody(NqMID* headers, NqMID* body, int32_t limit, int32_t* failure);
