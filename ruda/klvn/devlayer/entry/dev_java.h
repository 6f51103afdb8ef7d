// The handset's Java service objects that the device layer calls by method name and signature:
// fetched once through their classes' static methods and kept by global references. Each is null
// when the class or the method is missing or raised (the exception is cleared: the device
// layer raises no Java exception on these paths).
#pragma once

struct ObjHandle;

ObjHandle* DevGetWAPSvcProc();
ObjHandle* DevGetConnectionManager();

#include <cstdint>

// The client id the Java side gives (fetched until it gives one of at least one byte, then kept):
// *length the id's length; with a buffer, min(capacity, length) bytes copied and that count in
// *length. Always 0.
int32_t DevGetClientId(uint8_t* buffer, int32_t capacity, int32_t* length);

// The secure-connection icon: states 0 (hidden), 1 and 2 (shown); a state equal to the last one
// changes nothing, other states call nothing but become the last.
void DevShowSecurityIcon(int16_t state);

// The phone book of the telephony links: 0 opened, else -1; a write maps the Java status 0, 1,
// 2, 3, 4 to 0, -100, -102, -104, -103 (-1 otherwise, and for no entry).
struct DevAddrBookEntry {
    const char* number;
    const char* name;
};
int32_t DevAddrBookOpen();
void DevAddrBookClose();
int32_t DevAddrBookWrite(const DevAddrBookEntry* entry);

// Tones: 0 sent, -108 when the Java side answers 1, -1 otherwise (and for no tones). A call: 1
// when handed on, 0 for no number.
int32_t DevWtaiSendDTMFTones(const char* tones);
int32_t DevWtaiMakeCall(const char* number);
