// The handset's Java service objects that the device layer calls by method name and signature:
// fetched once through their classes' static methods and kept by global references. Each is null
// when the class or the method is missing or raised (the exception is cleared: the device
// layer raises no Java exception on these paths).
#pragma once

struct ObjHandle;

ObjHandle* DevGetWAPSvcProc();
// The browser's Java object ("WAPBrowser"), which shows what the suite drew; fetched once.
ObjHandle* DevGetWAPBrowser();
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

// Sockets, names and datagrams through the connection manager. Memory reaches Java only as
// lent buffers; an answer beyond what was lent or asked is refused (-1).
int16_t DevSocketTCPOpen(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
void DevSocketClose(int16_t handle, int32_t flag);
int32_t DevSocketRead(int16_t handle, void* buffer, int32_t length);
int32_t DevSocketWrite(int16_t handle, const void* buffer, int32_t length);
// 3 resolved (*count addresses, most significant byte first, at most the capacity *count gave),
// 2 pending with *id, 1 pending without one, 0 failed (also for any other Java answer).
uint8_t DevDnsGetAddressesByName(const char* name, int32_t kind, int32_t* id, uint32_t* addresses,
                                 uint8_t* count);
void DevDnsCancelResolve(int32_t id);
// 0 when sent, -1 otherwise.
int32_t DevSendPDU(int32_t a, int32_t b, int32_t c, const uint8_t destination[4], int32_t port,
                   const void* data, int32_t length);
// The next datagram into data (capacity *length): 0 with *length, its source address and the
// source record's value (the port); -1 otherwise.
int32_t DevReceivePDU(int32_t a, int32_t b, int32_t c, uint8_t source[4], uint32_t* sourceValue,
                      void* data, int32_t* length);

// The bearers through the connection manager. The interface state: the Java side's 2 to 5 as 1
// (unavailable), 2 (activating), 3 (active) and 4 (idle); 0 for anything else. Two access points
// conflict when the Java side answers true.
int32_t DevGetInterfaceState(int32_t bearer, int32_t nap);
void DevStartTransaction(int32_t a, int32_t b, int32_t c);
void DevEndTransaction(int32_t a, int32_t b, int32_t c);
bool DevGetNapConflicts(int32_t bearer, int32_t nap, int32_t otherBearer, int32_t otherNap);
// The device's own address on the bearer of the index, in the WAP stack's address form (port 0):
// an SMS bearer's is the subscriber number (fetched once, at most 21 bytes kept; none gives an
// empty number), an IP bearer's the connection manager's IPv4 address. 0, or -1 for an index
// outside the table, a failed call, no address yet or a number that is not all digits.
int32_t DevGetIPAddress(int32_t index, int32_t nap, uint8_t address[29]);
// The operating system's name, fetched once it is there and kept; null until then.
const char* DevGetOSName();

// Hands an "rtsp:" URL to the browser service's Java side ("handleRTSPURL"). Weak like the
// display names below: the suite's scheme handler tests the address first.
void DevHandOffRtspURL(const char* url) __attribute__((weak));
// The Java side's content launcher ("ContentServiceAppLauncher") for content of the URL and
// MIME type: a kept reference, nil when the Java side makes none. The calls pass on to its
// methods; write answers the launcher's "go on" (false also when the call fails). Weak in the
// same way as the hand-off below.
struct DevContentLauncher;
DevContentLauncher* DevNewContentLauncher(const char* url, const char* type) __attribute__((weak));
void DevContentLauncherAddHeader(DevContentLauncher* l, const char* name, const char* value)
    __attribute__((weak));
void DevContentLauncherStart(DevContentLauncher* l, int32_t length) __attribute__((weak));
bool DevContentLauncherWrite(DevContentLauncher* l, const void* data, int32_t length)
    __attribute__((weak));
void DevContentLauncherFinish(DevContentLauncher* l, int32_t status) __attribute__((weak));
void DevContentLauncherCancel(DevContentLauncher* l) __attribute__((weak));
void DevContentLauncherRelease(DevContentLauncher* l) __attribute__((weak));

// Tells the browser service's Java side to quit ("sendQuitCommand"); weak in the same way.
void DevSendQuitCommand() __attribute__((weak));

// The display name of a locale's language from the Java side, in UTF-8: false when the id is
// not in the table, the Java side has none, or no memory.
// Weak, so that programs built without the Java side (the suite's kernel and host tests) link
// and answer no names: callers test the address first.
class NqString;
bool DevLocaleGetDisplayName(int32_t id, NqString* out) __attribute__((weak));
