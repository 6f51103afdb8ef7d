// Outgoing Object Push sessions: the protocol's client side over the transport link of a client
// record that obex_client_connect made. The client record names its session (ObexClient's
// service word, 0 when none); responses arrive through obex_push_session_input. Finished
// operations post their events (0x20006 Put, 0x20008 Get, 0x20004 SetPath, 0x20007 Abort, with
// C = 1 for success, 2 otherwise, and 0x20009 for progress) with the client's endpoint to its
// operation queue.
#pragma once

#include "bluetooth/obex/obex_service.h"

// The session of a client whose link is up, with the transport's operations; its number, 0
// when none is free. The service lock held.
u32 obex_client_open(ObexClient* c, u32 cookie, const obex::TransportOps* transport);
// Ends the session that obex_client_open stored in the client (its number, since the client
// record may be gone already): an operation in progress ends with response 0 (no lock held).
void obex_client_close(u32 session);
void obex_push_session_input(u32 session, const u8* data, u32 n);

// The requests (no lock held): 0 when sent, OBEX_FAILED when no session is ready for it.
// Connect and Disconnect set the client's result (0 when answered with success, else -1) and
// signal its semaphore.
u32 obex_push_connect(u32 cookie);
u32 obex_push_disconnect(u32 cookie);
u32 obex_push_put(u32 cookie, const char* file, const char* name, const char* type);
u32 obex_push_get(u32 cookie, const char* type, const char* name, const char* file);
u32 obex_push_setpath(u32 cookie, u32 flag, const char* name);
u32 push_abort(u32 cookie);
