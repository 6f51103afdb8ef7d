// The server side of one OBEX transport connection with up to three services on it: Object
// Push (no target), Folder Browsing (its UUID as target) and IrMC synchronisation
// ("IRMC-SYNC"). Bytes from the transport go in through server_input; responses leave through
// the transport's send. One thread at a time.
#pragma once

#include "kits/btstack/obex/obex.h"

namespace obex {

enum ServiceKind : u8 { SERVICE_PUSH = 2, SERVICE_FOLDER_BROWSING = 3, SERVICE_SYNC = 4 };

// What a service tells its owner. The return value matters only for INDICATION_OFFERED (1
// accepts the object, 0 refuses it).
enum IndicationKind : u8 {
    INDICATION_CONNECTED = 0,
    INDICATION_DISCONNECTED = 2,
    INDICATION_ABORTED = 3,
    INDICATION_PROGRESS = 7,
    INDICATION_OFFERED = 9,
    INDICATION_PUT_DONE = 10,
    INDICATION_GET_DONE = 11,
};
struct Indication {
    u8 kind;
    u8 status;        // 0 success
    const char* name; // null when the client gave none
    const char* type;
    s32 length; // -1 when absent
    u32 count;  // bytes moved so far
};
using IndicateFn = u32 (*)(u32 cookie, const Indication* indication);

// A default object: served to a client that gets the type without a name.
struct DefaultObject {
    const char* type;
    const char* name;
    u32 zero;
    const char* path;
};

struct Service {
    u8 kind; // 0: the slot is free
    u8 connected;
    u32 connection_id;
    u32 cookie;
    IndicateFn indicate;
    const DefaultObject* defaults;
    char root[128];
    char root2[128];       // IrMC: the calendar
    char folder[MAX_PATH]; // Folder Browsing: the current folder below the root
};

enum class OpState : u8 { Idle, PutHeaders, PutBody, GetHeaders, GetBody };

struct Server {
    TransportOps transport;
    u32 transport_cookie;
    const StoreOps* store;
    void* store_context;
    MemOps mem;
    Service services[3];
    u32 next_connection_id;
    u32 peer_packet; // the largest packet the peer takes
    bool connected;
    // Request assembly.
    u8 rx[SERVER_PACKET];
    u32 rx_length;
    u32 skip; // bytes of a refused oversized packet still to drop
    u8 tx[SERVER_PACKET];
    // The operation in progress.
    OpState op;
    Service* op_service;
    char op_name[MAX_TEXT];
    char op_type[MAX_TEXT];
    s32 op_length;
    bool op_has_name, op_object_open, op_offered;
    u32 op_object;
    u32 op_offset;
    char* op_memory; // a listing being sent, from mem
    u32 op_memory_length;
    u32 op_total; // Get: the object's length
    // Counters.
    u32 packets_in, packets_out, bad_requests, send_failures;
};

void server_init(Server* s, const TransportOps* transport, u32 transport_cookie,
                 const StoreOps* store, void* store_context, const MemOps* mem);
// Starts a service of a kind on the connection: root (and root2 for IrMC), its indications
// with their cookie, and Object Push's default objects (a table ended by a null type). 0, or
// 0xFF when the kind is unknown, already there or a root is too long.
u32 server_start_service(Server* s, u8 kind, const char* root, const char* root2,
                         IndicateFn indicate, u32 cookie, const DefaultObject* defaults);
u32 server_stop_service(Server* s, u8 kind);
Service* server_service(Server* s, u8 kind);
// Bytes that arrived on the transport.
void server_input(Server* s, const u8* data, u32 n);
// The transport is gone: the operation in progress is abandoned and connected services told.
void server_reset(Server* s);

} // namespace obex
