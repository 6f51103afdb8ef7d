// The OBEX service: the records that tie the host stack's OBEX connections to Java (a server
// record per service offered on a transport, a client record per connection to it), the
// services' start and stop per client, the object stores, and the serial transports (USB and
// IrDA) with their service threads.
#pragma once

#include "kits/btstack/obex/obex.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/types.h"

enum ObexTransport : u32 { OBEX_TRANSPORT_BT = 1, OBEX_TRANSPORT_IRDA = 2, OBEX_TRANSPORT_USB = 4 };
enum ObexKind : u32 { OBEX_KIND_PUSH = 2, OBEX_KIND_FT = 3, OBEX_KIND_SYNC = 4 };
enum ObexClientState : u32 {
    OBEX_CLIENT_CREATED = 1,
    OBEX_CLIENT_LINKING = 2,
    OBEX_CLIENT_CONNECTED = 3,
    OBEX_CLIENT_UNLINKING = 4,
    OBEX_CLIENT_CONTINUE = 5,
    OBEX_CLIENT_RUNNING = 6,
    OBEX_CLIENT_ABORTING = 7,
};
constexpr u32 OBEX_FAILED = 0xFF;
constexpr u32 OBEX_GONE = 5;
constexpr u16 OBEX_ID_LIMIT = 0x7FFF;

struct ObexServer {
    u32 next;       // ObexServer
    u32 argument;   // creation argument
    s32 java_queue; // OBEX queue identifier, -1 when none
    u32 id;
    u32 zero;
    u32 first_client; // ObexClient
    u32 sem;          // Semaphore: the Bluetooth registration handshake
    u32 transport;
    u32 kind; // 0 after a failed Bluetooth registration
    u32 java_served;
    u16 connection; // the OBEX connection of a serial transport
    u16 channel;    // RFCOMM server channel, 0xFFFF when none
};

struct ObexClient {
    u32 next; // ObexClient
    u32 argument;
    u32 endpoint; // Java endpoint of the operation in progress, 0 when none
    s32 op_queue; // its operation queue, -1 when none
    s32 java_queue;
    u32 id;
    u32 state;
    u32 transport_argument;
    u32 progress, progress_high;
    u16 connection; // the stack's OBEX connection
    u16 rfcomm;     // RFCOMM connection handle
    u32 service;    // stack service handle
    u32 sem;        // Semaphore
    s32 result;     // 0 success, -1 failure
    u8 remote[8];   // BtAddr of a Bluetooth peer
};

// The service lock over every record, and the records' counts.
extern volatile LockWord obex_service_lock;
extern u32 obex_server_count, obex_client_count;

inline u32 obex_cookie(const ObexServer* s, const ObexClient* c) {
    return s->id << 16 | (c->id & 0xFFFF);
}

// Records (the service lock held).
ObexServer* obex_server_new(u32 kind, u32 transport, u32 java_served);
ObexClient* obex_client_new(ObexServer* s);
void obex_client_remove(ObexServer* s, ObexClient* c);
void obex_server_remove(ObexServer* s);
ObexServer* obex_server_by_id(u32 id);
ObexServer* obex_server_find(u32 kind, u32 transport);
ObexServer* obex_server_by_transport(u32 transport);
ObexClient* obex_client_find(u32 server_id, u32 client_id);
ObexClient* obex_client_by_cookie(u32 cookie, ObexServer** server);
ObexServer* obex_server_first();
void obex_records_reset(); // removes everything (tests and a fresh start)

// Start-up and servers.
u32 obex_start();
ObexServer* obex_server_create(s32 queue, u32 kind, u32 transport, u32 java_served);
ObexServer* obex_push_server_create(u32 transport, u32 java_served);
ObexServer* obex_ft_server_create(u32 transport, u32 java_served);
ObexServer* obex_sync_server_create(u32 transport, u32 java_served);
u32 obex_client_accept(s32 queue, u32 cookie, u32 accept);
s32 obex_client_name(u32 cookie, char* text, u32 size);
s32 obex_client_connect(s32 queue, u32 kind, u32 transport, const char* address);
u32 obex_client_disconnect(u32 cookie, u32 argument);
// The notification queue of a service kind (-1 when none), set by Java's accept and connect.
s32 obex_kind_queue(u32 kind);
void obex_set_kind_queue(u32 kind, s32 queue);
// A path's notification queue: the kind of the first service root it contains.
s32 obex_queue_of_path(const char* path);

// The stack's OBEX connections: a server side per transport connection, its bytes carried by
// the transport's operations. Identifiers 1 to OBEX_CONNECTIONS; 0 is none.
constexpr u32 OBEX_CONNECTIONS = 8;
u32 obex_connection_open(const obex::TransportOps* ops, u32 transport_cookie);
void obex_connection_close(u32 id);
void obex_connection_receive(u32 id, const u8* data, u32 n);
obex::Server* obex_connection_server(u32 id); // the connection lock held
void obex_connection_lock();
void obex_connection_unlock();

// Services per client on its connection (service lock held; 0, OBEX_FAILED or OBEX_GONE).
u32 obex_service_start(ObexServer* s, ObexClient* c);
u32 obex_service_stop(ObexServer* s, ObexClient* c);
u32 obex_service_respond(u32 cookie, u32 accept);
// The roots of a server's service (the Java-served prefix "[J]" first when set).
void obex_service_root(const ObexServer* s, char* out, u32 size);
extern const obex::DefaultObject obex_push_defaults[];

// The object stores: the flash file system's user volume, and the store that Java serves for
// paths that begin with "[J]"; obex_store_ops routes between them.
extern const obex::StoreOps obex_store_ops;
extern const obex::StoreOps obex_flash_store_ops;
extern const obex::MemOps obex_heap_mem;
// Makes the service folders of the flash roots on the user volume.
void obex_flash_roots_prepare();
