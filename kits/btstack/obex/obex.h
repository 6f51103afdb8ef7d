// The OBEX protocol of the host stack: packets and headers, the server side of a connection
// (Connect, Disconnect, Put, Get, SetPath, Abort with continue responses and the negotiated
// packet size) with its Object Push, Folder Browsing and IrMC synchronisation services, and an
// Object Push client. Plain code over three tables of functions: the transport that carries the
// bytes, the object store that holds the objects and the memory the listings are built in.
#pragma once

#include "ruda/port/int_types.h"

namespace obex {

enum Opcode : u8 {
    OP_CONNECT = 0x80,
    OP_DISCONNECT = 0x81,
    OP_PUT = 0x02,
    OP_GET = 0x03,
    OP_SETPATH = 0x85,
    OP_ABORT = 0xFF,
    OP_FINAL = 0x80,
};

enum Response : u8 {
    RSP_CONTINUE = 0x90,
    RSP_OK = 0xA0,
    RSP_CREATED = 0xA1,
    RSP_BAD_REQUEST = 0xC0,
    RSP_UNAUTHORIZED = 0xC1,
    RSP_FORBIDDEN = 0xC3,
    RSP_NOT_FOUND = 0xC4,
    RSP_NOT_ACCEPTABLE = 0xC6,
    RSP_CONFLICT = 0xC9,
    RSP_LENGTH_REQUIRED = 0xCB,
    RSP_ENTITY_TOO_LARGE = 0xCD,
    RSP_INTERNAL_ERROR = 0xD0,
    RSP_NOT_IMPLEMENTED = 0xD1,
    RSP_SERVICE_UNAVAILABLE = 0xD3,
};

// Header identifiers; the top two bits give the encoding: 00 NUL-terminated UTF-16BE text with a
// 16-bit length, 01 bytes with a 16-bit length, 10 one byte, 11 a 32-bit value.
enum HeaderId : u8 {
    HI_COUNT = 0xC0,
    HI_NAME = 0x01,
    HI_TYPE = 0x42,
    HI_LENGTH = 0xC3,
    HI_TIME = 0x44,
    HI_DESCRIPTION = 0x05,
    HI_TARGET = 0x46,
    HI_HTTP = 0x47,
    HI_BODY = 0x48,
    HI_END_OF_BODY = 0x49,
    HI_WHO = 0x4A,
    HI_CONNECTION_ID = 0xCB,
    HI_APP_PARAMETERS = 0x4C,
};

constexpr u8 OBEX_VERSION = 0x10;
constexpr u32 MIN_PACKET = 255;     // every peer takes packets of this size
constexpr u32 SERVER_PACKET = 8192; // what this side offers and takes
constexpr u32 MAX_TEXT = 256;       // UTF-8 of a name or type, with its NUL
constexpr u32 MAX_PATH = 512;

// Target of the Folder Browsing service and of IrMC synchronisation.
extern const u8 FOLDER_BROWSING_UUID[16];
extern const u8 IRMC_SYNC_TARGET[9]; // "IRMC-SYNC"

// ---------------------------------------------------------------------------------------------
// Headers.

// The headers of one packet that the services use. Texts are converted to UTF-8 and checked;
// byte headers point into the packet.
struct Headers {
    char name[MAX_TEXT];
    char type[MAX_TEXT];
    const u8* target;
    const u8* who;
    const u8* body;
    u32 target_length, who_length, body_length;
    u32 length;        // valid when has & HAS_LENGTH
    u32 connection_id; // valid when has & HAS_CONNECTION_ID
    u32 has;
};
enum : u32 {
    HAS_NAME = 1,
    HAS_TYPE = 2,
    HAS_LENGTH = 4,
    HAS_TARGET = 8,
    HAS_WHO = 16,
    HAS_BODY = 32,
    HAS_END_OF_BODY = 64,
    HAS_CONNECTION_ID = 128,
};

enum class ParseResult : u8 {
    Ok,
    Truncated, // a header runs past the packet
    BadText,   // a Unicode header of odd length, without its terminator, or not convertible
    TooLong,   // a name or type longer than MAX_TEXT - 1 bytes of UTF-8
    Duplicate, // a second Body, Name, Type, Target or Connection ID in one packet
};

// Parses the headers in p[0, n) into out (zeroed first).
ParseResult parse_headers(const u8* p, u32 n, Headers* out);

// Writes packets into a buffer of a fixed capacity; a header that does not fit sets overflow and
// is not written.
struct PacketWriter {
    u8* buffer;
    u32 capacity;
    u32 length;
    bool overflow;
};
void writer_start(PacketWriter* w, u8* buffer, u32 capacity, u8 code);
void writer_bytes(PacketWriter* w, const void* bytes, u32 n); // raw bytes after the code
void writer_header_u32(PacketWriter* w, u8 id, u32 value);
void writer_header_bytes(PacketWriter* w, u8 id, const void* bytes, u32 n);
// A UTF-8 text as a Unicode header (NUL-terminated UTF-16BE); false when it is not UTF-8.
bool writer_header_text(PacketWriter* w, u8 id, const char* utf8);
// Stores the packet length; the finished packet's size.
u32 writer_finish(PacketWriter* w);
// Room for a Body header's data in what is left of a packet of at most limit bytes.
u32 writer_room(const PacketWriter* w, u32 limit);

// UTF-16BE text of n bytes (its terminator included) to UTF-8; false on odd lengths, a missing
// or early terminator, unpaired surrogates or too little room.
bool utf16be_to_utf8(const u8* p, u32 n, char* out, u32 size);

// ---------------------------------------------------------------------------------------------
// Names from clients joined to a service root.

// A relative name: one or more segments separated by '/', none of them empty, "." or "..", and
// no backslash, colon or control character. Absolute names are refused.
bool name_is_safe(const char* name);
// root + folder + "/" + name into out (folder may be empty); false when the name is unsafe or
// the result does not fit.
bool join_path(const char* root, const char* folder, const char* name, char* out, u32 size);

// ---------------------------------------------------------------------------------------------
// The object store that the services read and write. Every call returns a store result.

constexpr u32 STORE_FAILED = 0, STORE_OK = 1, STORE_DENIED = 2, STORE_NOT_FOUND = 3;
constexpr u32 STORE_READ = 1, STORE_WRITE = 2, STORE_APPEND = 16; // open modes

struct StoreInfo {
    u32 size;
    u32 flags; // STORE_DIRECTORY
    u32 mtime; // seconds since 1970, 0 when unknown
    char name[260];
};
constexpr u32 STORE_DIRECTORY = 1;

struct StoreOps {
    u32 (*open)(void* context, const char* path, u32 mode, u32* object);
    u32 (*read)(void* context, u32 object, u32 offset, u32 length, u8* buffer, u32* count);
    u32 (*write)(void* context, u32 object, u32 offset, u32 length, const u8* data, u32* count);
    // keep 0: the object was abandoned half-written and is removed.
    u32 (*close)(void* context, u32 object, u32 keep);
    u32 (*info)(void* context, const char* path, StoreInfo* out);
    // The folder exists (or, with create, has been made).
    u32 (*folder)(void* context, const char* path, u32 create);
    u32 (*first_entry)(void* context, const char* path, u32* search, StoreInfo* out);
    u32 (*next_entry)(void* context, u32 search, StoreInfo* out);
    u32 (*end_search)(void* context, u32 search);
    u32 (*remove)(void* context, const char* path);
};

// The response code that answers a store result.
u8 store_response(u32 result);

// Memory for listings and the texts of indications.
struct MemOps {
    void* (*alloc)(u32 n); // null when none is left
    void (*free)(void* p);
};

// ---------------------------------------------------------------------------------------------
// Transports: the bytes of a connection go out through send, which returns 0 when the transport
// took them all and 9 otherwise.
constexpr u32 SEND_OK = 0, SEND_FAILED = 9;
struct TransportOps {
    u32 (*send)(u32 cookie, const u8* data, u32 n);
};

} // namespace obex

#include "kits/btstack/obex/obex_server.h"
#include "kits/btstack/obex/obex_client.h"
