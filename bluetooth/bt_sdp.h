// Service discovery for the Java API: searches of a device's records reported as events on the
// caller's queue, attribute requests by record handle that wait for the reply, the handset's
// own records with the service classes they advertise, and lookups in those records.
#pragma once

#include "bluetooth/btaddr.h"

// A search's events: each record {A transaction, B endpoint, C its byte count, D a heap copy
// of its attribute list}, then the end {A transaction, B endpoint, C 1 when records came, 4 when
// none did, 2 cancelled, 3 failed, 6 the device could not be reached}.
constexpr u32 BT_EV_SEARCH_REPLY = 0x10003, BT_EV_SEARCH_DONE = 0x10004;
enum : u32 {
    BT_SEARCH_COMPLETED = 1,
    BT_SEARCH_TERMINATED = 2,
    BT_SEARCH_ERROR = 3,
    BT_SEARCH_NO_RECORDS = 4,
    BT_SEARCH_UNREACHABLE = 6,
};

// Starts a search for the records holding all the UUIDs (16 bytes each, most significant
// first) with the attributes of the identifiers; 0 with the transaction, or 8.
u32 bt_search_start(s32 queue, u32 endpoint, const u32* ids, u32 id_count, const u8* uuids,
                    u32 uuid_count, const BtAddr* address, u32* transaction);
// Ends the search of the transaction and posts its end (C 2) to the queue given; 8 when no
// search has that transaction, else the stack's cancel status.
u32 bt_search_cancel(s32 queue, u32 transaction);

// The attributes of one record of the device: 0 with the reply (a heap block the caller frees,
// null when empty), 8 when the request could not be started or the wait was interrupted,
// 0x7FFFFFFD when the server or the exchange failed, 0x7FFFFFFE when the device's SDP server
// could not be reached.
u32 bt_service_attributes(u32 handle, const u32* ids, u32 id_count, const BtAddr* address,
                          u8** reply, u32* length);

// The handset's own records (the attribute list as a sequence of identifier/value pairs); a
// record added or updated ORs the service class bits into the local class of device. 0 or 8.
u32 bt_add_service_record(u32 class_bits, const u8* record, u32 n, u32* handle);
u32 bt_update_service_record(u32 class_bits, u32 handle, const u8* record, u32 n);
u32 bt_remove_service_record(u32 handle);
// The service name (attribute 0x0100) of a local record into out (256 bytes); 0 or 8.
u32 bt_service_name(u32 handle, char* out);
// The local record whose protocol list serves L2CAP PSM value (protocol 0) or RFCOMM server
// channel value (protocol 1); 0xFFFF when none does.
u32 bt_find_service_record(u32 protocol, u32 value);
