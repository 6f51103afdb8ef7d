// The client side of one OBEX transport connection, as the Object Push client uses it: Connect,
// Put of a store object in as many packets as the server's size allows, Get into a store
// object, SetPath, Abort and Disconnect. Each request ends with the done callback and the final
// response code (0 when the connection was lost or a response could not be read).
#pragma once

#include "kits/btstack/obex/obex.h"

namespace obex {

enum class ClientState : u8 { Idle, Connecting, Connected, Busy, Disconnecting };
enum ClientOp : u8 {
    CLIENT_NONE,
    CLIENT_CONNECT,
    CLIENT_PUT,
    CLIENT_GET,
    CLIENT_SETPATH,
    CLIENT_ABORT,
    CLIENT_DISCONNECT
};

using ClientDoneFn = void (*)(u32 cookie, u8 op, u8 response);
using ClientProgressFn = void (*)(u32 cookie, u32 count, u32 total);

struct Client {
    TransportOps transport;
    u32 transport_cookie;
    const StoreOps* store;
    void* store_context;
    ClientDoneFn done;
    ClientProgressFn progress;
    u32 cookie;
    ClientState state;
    u8 op;
    bool has_connection_id;
    u32 connection_id;
    u32 peer_packet;
    u8 rx[SERVER_PACKET];
    u32 rx_length;
    u8 tx[SERVER_PACKET];
    // Put and Get.
    bool object_open;
    u32 object;
    u32 offset, total;
    char name[MAX_TEXT];
    char type[MAX_TEXT];
    u8 last_response;
};

void client_init(Client* c, const TransportOps* transport, u32 transport_cookie,
                 const StoreOps* store, void* store_context, ClientDoneFn done,
                 ClientProgressFn progress, u32 cookie);
// The requests: 0 when sent, 0xFF when the client is not in a state to send it or the object
// cannot be opened (no callback follows then). target may be null (Object Push).
u32 client_connect(Client* c, const u8* target, u32 target_length);
u32 client_put(Client* c, const char* path, const char* name, const char* type);
u32 client_get(Client* c, const char* path, const char* type, const char* name);
u32 client_setpath(Client* c, u32 flags, const char* name);
u32 client_abort(Client* c);
u32 client_disconnect(Client* c);
void client_input(Client* c, const u8* data, u32 n);
// The transport is gone: a request in progress ends with response 0.
void client_reset(Client* c);

} // namespace obex
