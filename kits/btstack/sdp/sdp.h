// The SDP server and client on L2CAP PSM 1. The server holds the local service records and
// answers service searches and attribute requests, in pieces with continuation states when a
// reply is longer than the client takes. The client searches a device's records for UUIDs and
// asks for attributes, following continuation states, one L2CAP channel per transaction. Runs
// on the stack thread; calls from other threads enter the stack's monitor themselves.
#pragma once

#include "kits/btstack/btstack.h"

// Local records: the attribute list as an SDP sequence of (16-bit identifier, value) pairs. The
// server gives each record its handle (attribute 0, replacing one given). 0 with the handle, or
// 8 for a malformed list, one over 2048 bytes or no room (16 records).
u32 sdp_add_record(const u8* list, u32 n, u32* handle);
u32 sdp_update_record(u32 handle, const u8* list, u32 n); // 8 for no such record too
u32 sdp_remove_record(u32 handle);
u32 sdp_record_count();
// The handles of the local records (at most max); their number.
u32 sdp_record_handles(u32* out, u32 max);
// A copy of one attribute's value element (header included) of a local record: 0 with its
// size, 8 when there is no such record or attribute or it is longer than max.
u32 sdp_record_attribute(u32 handle, u16 id, u8* out, u32 max, u32* size);

enum : u8 { SDP_REPLY = 6, SDP_DONE = 7 };
// Client failures (the status of SDP_DONE): the server's error codes 1-6, and these.
enum : u8 {
    SDP_OK = 0,
    SDP_MALFORMED = 16,  // the reply did not parse, or ran past its bounds
    SDP_NO_CHANNEL = 17, // no L2CAP channel to the device's SDP server
    SDP_TIMEOUT = 18,
    SDP_CANCELLED = 19,
};
struct SdpMessage {
    u8 kind;
    u8 status;
    u16 transaction;
    u32 count;      // SDP_DONE: the records reported
    const u8* data; // SDP_REPLY: one record's attribute list (a sequence), for the call only
    u32 length;
};
using SdpCallback = void (*)(const SdpMessage* m, u32 cookie);

// Searches the device for records holding all the UUIDs (16 bytes each, most significant
// first) and gets the attributes in the identifier ranges (first << 16 | last; a single
// identifier has first == last). One SDP_REPLY per record, then SDP_DONE. The transaction goes into
// *transaction; 0 when started, 8 when not (bad arguments, no room).
u32 sdp_search(const u8 address[6], const u8* uuids, u32 uuid_count, const u32* ids, u32 id_count,
               SdpCallback cb, u32 cookie, u16* transaction);
// The attributes of one record by its handle: one SDP_REPLY (the list), then SDP_DONE.
u32 sdp_attributes(const u8 address[6], u32 record, const u32* ids, u32 id_count, SdpCallback cb,
                   u32 cookie, u16* transaction);
u32 sdp_cancel(u16 transaction); // SDP_DONE with SDP_CANCELLED follows; 8 for none

struct SdpStats {
    u32 requests, replies;
    u32 dropped; // requests or replies whose lengths ran past their PDU
};
const SdpStats* sdp_stats();
