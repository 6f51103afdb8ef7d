// OBEX over Bluetooth: the servers' RFCOMM channels and service records, and the transport over
// an RFCOMM connection. The RFCOMM layer is reached only through the channel operations below,
// which whoever provides RFCOMM installs; without them no Bluetooth server can be registered.
#pragma once

#include "bluetooth/obex/obex_service.h"

struct ObexRfcommOps {
    // Asks for a server channel; the answer comes as event 1, then 8 for the record.
    u32 (*server_channel)(u32 server_id, u32 security);
    u32 (*register_record)(u32 server_id, u16 channel, u32 service_class, const u8* extra,
                           u32 extra_length);
    u32 (*connect)(u32 cookie, u16 channel, u32 flag, const u8* address);
    u32 (*disconnect)(u16 handle);
    u32 (*send)(u16 handle, const u8* data, u32 n); // 1 sent, 0 refused
    u32 (*accept)(u16 handle, u32 accept);          // 0 when done
    s32 (*remote_name)(const u8* address, char* out, u32 size);
};
void obex_bt_set_rfcomm(const ObexRfcommOps* ops);

// The server events of the RFCOMM layer (kinds 1 channel assigned, 3 outgoing link confirmed,
// 4 send done, 5 incoming link, 6 link lost, 7 data, 8 registration result).
struct ObexRfcommEvent {
    u16 kind;
    u8 failed; // channel and registration results; the link's status
    u16 channel;
    u16 handle;
    u32 server_id;
    u32 client_id;     // outgoing links: the client whose connect this answers
    const u8* address; // 6 bytes, incoming links
    const u8* data;
    u32 length;
};
void obex_bt_event(const ObexRfcommEvent* e);

// The security and record of each kind, as registered.
struct ObexBtRecord {
    u32 service_class;
    const u8* extra;
    u32 extra_length;
    u32 security;
};
const ObexBtRecord* obex_bt_record(u32 kind);

// Called by the records code (the service lock held; released while waiting).
u32 obex_bt_register(ObexServer* s);
u32 obex_bt_connect(u32 cookie, const char* address);
u32 obex_bt_disconnect(u32 cookie, u32 argument);
s32 obex_bt_remote_name(const u8* address, char* text, u32 size);
// The transport of a client's link (send by cookie), and the end of a link nobody waits for.
extern const obex::TransportOps obex_bt_transport;
void obex_bt_drop_link(u16 handle);
