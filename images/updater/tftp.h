// The updater's network installation: a TFTP client (one transfer at a time) over the kernel's
// UDP sockets, the boot server found through the interface's DHCP answer, whole files fetched
// into memory and the installers that put them into flash as the card's installers do.
#pragma once

#include "images/updater/tftp_packet.h"
#include "ruda/port/errors/errors.h"

struct NetworkIf;

// What tftp_connect hands back: the interface and the file's size from "tsize".
struct TftpHandle {
    u32 interface; // NetworkIf
    u32 size;
};
static_assert(sizeof(TftpHandle) == 8);

// Sends the read request to the server's port 69 and waits for the option acknowledgement; a
// handle (freed by tftpClose) or an error pointer.
TftpHandle* tftp_connect(NetworkIf* ifc, u32 server, const char* name);
// The payload length of the next data block (or of the option acknowledgement), or an error code
// (is_error) with the server's or the client's text in buffer.
s32 tftp_read(NetworkIf* ifc, u8* buffer, u32 length);
s32 tftpReadBlock(TftpHandle* h, u8* buffer, u32 length);
u32 tftpFileSize(const TftpHandle* h);
void tftpClose(TftpHandle* h);

// The built-in boot server (dotted quad): the default while no boot file name names another.
extern char tftpDefaultServer[16];
// The stack's input thread, which the updater's start leaves off until the network is asked
// for (once; later calls do nothing).
void tftpNetworkStart();
// Waits until the interface has an address (and an Ethernet interface its link): 0, or kTftpBadReply after 201 waits of 0.5 s.
ErrorCode tftpDhcp(NetworkIf* ifc);
// Finds the interface, waits for its address, takes the server from the boot file name when it
// names one, and connects; a handle or an error pointer.
TftpHandle* tftpConnectServer(const char* name);
// The rest of the transfer of h into a new heap buffer after head bytes of room (label: its
// progress line); the handle is closed. Exactly the "tsize" bytes (*length) or an error pointer:
// kUpdaterTooLarge for more, kUpdaterShortRead for fewer.
u8* tftpReadAll(TftpHandle* h, const char* label, u32 head, u32* length);
// The whole file in a new heap buffer of exactly its "tsize" bytes, or an error pointer.
u8* tftpReadFile(const char* name, u32* length);

ErrorCode installRuntimeFromTFTP(u32 volume, const char* name);
ErrorCode installZipFromTFTP(u32 volume, const char* name);
ErrorCode installKernelFromTFTP(const char* name);
// NOR flash sectors from offset rewritten with the file (at most limit bytes; flag bit 0: the
// length first as a 32-bit word, bit 31: no note when nothing changed).
ErrorCode flashFromTFTP(const char* name, u32 offset, u32 limit, u32 flags);

// The whole update from a boot server, "ADDR/DIR" (the text after "tftp:" in the boot text
// "updater=tftp:ADDR/DIR"): every package file fetched from DIR and checked against the package
// table, the flash cleaned, installed, "compat.db" and the reboot marker written. Null when it
// completed, else the text of the ERROR box that ends it.
const char* tftpUpdate(const char* where);
// The boot text's network update request: true and where (into out) for "updater=tftp:ADDR/DIR".
bool tftpUpdateRequested(const char* boot_text, char* out, u32 room);
