// What the server's request handlers share.
#pragma once

#include "kits/btstack/obex/obex.h"

namespace obex {

// Sends a response of just a code (and the packet's headers so far when w is given).
void respond(Server* s, u8 code);
void respond_packet(Server* s, PacketWriter* w);
// Ends the operation in progress; abandoned objects are closed without keeping them.
void end_operation(Server* s, bool keep);
u32 indicate(Server* s, Service* service, u8 kind, u8 status);

void handle_put(Server* s, Service* service, u8 opcode, const Headers& h);
void handle_get(Server* s, Service* service, u8 opcode, const Headers& h);
void continue_get(Server* s);

// The store path of a client's name in a service (Folder Browsing: below its current folder;
// IrMC: "telecom/pb..." and "telecom/cal..." below the two roots). False when it leaves the root
// or does not fit.
bool service_path(const Service* service, const char* name, char* out, u32 size);

} // namespace obex
