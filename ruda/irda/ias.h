// The Information Access Service: the server on LSAP 0 answering GetValueByClass from the
// handset's fixed database, and the client that asks a peer for a service's LSAP selector.
#pragma once

#include "ruda/port/types.h"

struct IrFrame;

// IAS return codes.
enum : u8 { IAS_SUCCESS = 0, IAS_NO_CLASS = 1, IAS_NO_ATTRIBUTE = 2, IAS_UNSUPPORTED = 0xFF };
// Value types.
enum : u8 { IAS_INTEGER = 1, IAS_OCTETS = 2, IAS_STRING = 3 };

struct IasAttribute {
    const char* name;
    u8 type;
    u32 integer;
    const u8* bytes; // octet sequence or string
    u32 length;
};
struct IasClass {
    const char* name;
    u32 count;
    IasAttribute attributes[5];
};
extern const IasClass kIasDatabase[];
extern const u32 kIasClasses;

// Looks a query up (class and attribute names with their lengths, prefixes matching as the
// handset always has): the return code, and the attribute found.
u8 ias_lookup(const u8* cls, u32 cls_length, const u8* attr, u32 attr_length,
              const IasAttribute** found);
// The reply's bytes after the IAS control byte (return code, list, object, value): at most room.
u32 ias_encode_reply(u8 code, const IasAttribute* a, u8* out, u32 room);

void ias_server_reset();
void ias_client_reset();
void ias_server_connect(u32 lsap);
void ias_server_data(u32 lsap);
// The IAS client: the peer's LSAP selector of a service, with discovery and link connection as
// needed (primary only). 0 or a result code with the failing step's bits.
u32 ias_get_lsap(const char* cls, const char* attr, u8* out_lsap);
