// The suite's networking on the device's side: the bearer table, the rewriting of WSP session
// headers, the socket hooks this device does not offer, the datagram parameter of a bearer and
// the SMS hooks of the suite's SMS layer.
#pragma once

#include <cstdint>

struct DevBearerRecord {
    const char* name;
    int32_t bearerId;
    uint8_t wdpBearerType;
};
constexpr int32_t kDevBearers = 3;

const DevBearerRecord* DevGetBearerList(int32_t* count);
// Bearer ids 4 and 8 carry SMS; 1 and 2 IP.
bool DevBearerIsSms(int32_t bearerId);
// What the WAP stack's datagram adapter asks of a bearer (by index): 0 for SMS, else 8502.
int32_t DevBearerDatagramParam(int32_t index);

// The device's own address in the WAP stack's address form, 29 bytes at most: byte 0 the length
// of the address bytes that follow byte 3, byte 1 the WDP bearer type, bytes 2-3 the port (0
// here). An IPv4 address under bearer type 0; a number of digits (after an optional "+") as GSM
// semi-octets under the given type. False, and out unchanged, for a number with anything but
// digits or too long for the form.
constexpr int32_t kDevWdpAddressMax = 29;
constexpr uint8_t kDevWdpBearerIPv4 = 0;
bool DevWdpAddressFromIPv4(uint32_t address, uint8_t out[kDevWdpAddressMax]);
bool DevWdpAddressFromNumber(uint8_t bearerType, const char* number,
                             uint8_t out[kDevWdpAddressMax]);

// The session-header switches (the VM control codes 256 and 257).
void DevSetStripUserAgent(int32_t flag);
void DevSetStripProfile(int32_t flag);

// Rewrites the encoded session headers of a Connect request in place: the long XHTML Accept
// header becomes the short one; with the switches, the profile header is left out, or only the
// User-Agent and profile headers are kept after the two version texts.
void DevCheckWSPSessionHeaders(uint8_t* headers, int32_t* length);
constexpr uint8_t kWspAccept = 0x80, kWspUserAgent = 0xA9, kWspProfile = 0xB5;
constexpr int32_t kWspLongAcceptLength = 65, kWspShortAcceptLength = 23;
extern const uint8_t kDevWspLongAccept[kWspLongAcceptLength];

// Socket openings this device does not offer: -1 at once (bit 15 set: the socket layer's
// failure).
int32_t DevSocketTCPOpenPair(int32_t a, int32_t b, int32_t c, int32_t d);
int32_t DevSocketTCPOpenNoBearer(int32_t a, int32_t b);
int32_t DevSocketTCPOpenLike(int32_t socket, int32_t a, int32_t b);
// The error word the networking stack's TLS code clears before each socket read or write.
int32_t* DevErrnoLocation();

// SMS hooks: this device sends no SMS of its own.
int32_t DevSMSOptimizeChar(int32_t character, int32_t kind);
uint32_t DevSMSFragmentValue();
int32_t DevSMSListen(int32_t a, int32_t b);
int32_t DevSMSListenFiltered(int32_t a, int32_t b, int32_t c, int32_t d);
// Sends nothing: reports the SMS layer's oldest pending fragment as sent at once (so a message
// of several fragments runs through all of them); 0. Built with the suite's entry.
int32_t DevSMSSend(int32_t kind, const void* data, int32_t length);
// Host build only: DevSMSSend hands each PDU to fn (a test completes it with NqSMSSendComplete).
typedef void (*DevHostSMSSendFn)(int32_t kind, const void* data, int32_t length);
void DevHostSetSMSSend(DevHostSMSSendFn fn);
// The SMS layer's device requests: (id, kind), or for kind 1 with a value (value, the two
// option bytes, the address's type of number, numbering plan and digits). The handset's port
// defines no request kinds and takes no action on them; the layer hears of each one's end
// through NqSMSRequestDone or NqSMSRequestStep.
void DevSMSRequest(uint32_t id, uint16_t kind);
void DevSMSRequestAddress(uint32_t value, uint8_t option1, uint8_t option2, int32_t type,
                          int32_t plan, const char* digits);
// Host build only: the requests go to fn (a test answers them itself); address requests carry
// kind 1 and id 0, with the value and options in the address record.
struct DevHostSMSRequest {
    uint32_t id;
    uint16_t kind;
    uint32_t value;
    uint8_t option1, option2;
    int32_t type, plan;
    char digits[22];
};
typedef void (*DevHostSMSRequestFn)(const DevHostSMSRequest& request);
void DevHostSetSMSRequest(DevHostSMSRequestFn fn);

// Native memory lent to the Java side for the length of one up-call: Java sees a handle word,
// never an address, and the copy natives reach the memory only through it, inside its size. A
// handle stays invalid once returned, also after its slot is lent again.
uint32_t DevNativeBufferLend(void* data, uint32_t size); // 0 when every slot is lent
void DevNativeBufferReturn(uint32_t handle);
// The bytes [offset, offset + length) of a lent buffer, or null when they are not all inside.
uint8_t* DevNativeBufferRange(uint32_t handle, int32_t offset, int32_t length);
