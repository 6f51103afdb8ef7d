// The WSP side of the request road: the handlers of the network events that the WSP agents
// post (72 a whole reply, 120 a group of a segmented reply, 81 a failure), which turn a reply
// into the running action's response like an HTTP one, and the reader of a reply message.
#pragma once

#include <cstdint>

struct NqMID;

// A reply message (nags_reply.h) read: the HTTP status of its WSP status, a new header list of
// its content type and headers, a new block with its data, and the body length the gateway
// announced (its total less the encoded headers; -1 when none). False, with nothing made, when
// the message is not one or memory fails.
bool RequestWspDecodeReply(NqMID* message, int32_t* status, NqMID** headers, NqMID** body,
                           int32_t* length);

// The handlers; each frees the message. A message for an action that is not running is only
// freed. A reply starts the response and hands it the whole body; the first group starts it,
// later groups hand their data on (what the response leaves while it asks for more waits for
// the next group); a group that cannot be kept cancels the request at its proxy and fails it
// with 12. A failure ends a running action with its code.
void RequestWspReply(NqMID* message);
void RequestWspSegment(NqMID* message);
void RequestWspFailure(NqMID* action, uint16_t code);
