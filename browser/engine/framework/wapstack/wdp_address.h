// WDP addresses: the one address form of the WAP stack (length, bearer type, big-endian port and
// up to 25 bearer-specific bytes), kept in 40-byte address blocks, and its conversions to and
// from IPv4 host addresses and the GSM and ANSI-136 SMS address forms. Nothing here allocates;
// malformed input gives 0 (SMS forms) or an assertion, never a read or write outside the
// address block.
#pragma once

#include <cstdint>

constexpr int32_t MAX_WDP_ADDR_LEN = 25;
constexpr int32_t kWdpAddrBlockSize = 40;
constexpr int32_t kWdpAddrMaxDigits = 20;

enum : uint8_t {
    CBearer_IPv4 = 0,
    CBearer_IPv6 = 1,
    CBearer_GSM_SMS = 3,
    CBearer_ANSI136 = 4,
    CBearer_IS95_SMS = 5,
    CBearer_GSM_CSD = 10,
    CBearer_GSM_GPRS = 11,
    CBearer_UNKNOWN = 128,
    CBearer_SMS_252 = 252,
    CBearer_SMS_253 = 253,
    CBearer_IPX = 255,
};

// The byte string handed between the stack, the device layer and the SMS service: addrLen
// address bytes follow byte 3. Stored in a zero-filled 40-byte block whose last byte belongs to
// the block's owner.
struct WdpAddress {
    uint8_t addrLen;
    uint8_t bearerType;
    uint8_t port[2]; // big-endian
    uint8_t address[kWdpAddrBlockSize - 4];
};
static_assert(sizeof(WdpAddress) == kWdpAddrBlockSize, "a WDP address fills its block");

struct IPv4HostAddress {
    uint8_t address[4];
    uint16_t port; // host order
};
struct IPv4HostAddressX {
    uint8_t address[4];
    uint16_t port;  // host order
    uint16_t value; // the second 16-bit value of the 6-byte form
};

// The SMS service's view of an SMS address.
struct GsmAddress {
    int32_t typeOfNumber;
    int32_t numberingPlan;
    char digits[22]; // NUL-terminated
    uint16_t port;
};

uint16_t WdpAddrPort(const WdpAddress* wdp);
void WdpAddrSetPort(WdpAddress* wdp, uint16_t port);
// True for the bearer types whose addresses are IPv4 host addresses: 0, 6-15, 17, 18, 21, 25.
bool WdpBearerIsIPv4(uint8_t bearerType);
// True for the bearer types that carry a GSM-form address: 3, 5, 252, 253.
bool WdpBearerIsGsmForm(uint8_t bearerType);

void WDP2IP(IPv4HostAddress* out, const WdpAddress* wdp);
void IP2WDP(const IPv4HostAddress* ip, WdpAddress* out);
void IPX2WDP(const IPv4HostAddressX* ip, WdpAddress* out);
void WDP2IPX(IPv4HostAddressX* out, const WdpAddress* wdp);
void WdpIPv4ToX(WdpAddress* wdp);
void WDP2IPAny(IPv4HostAddressX* out, const WdpAddress* wdp);

// 1 when converted, 0 for a digit the form cannot carry (or too many digits).
int32_t GSM2WDP(uint8_t bearerType, const GsmAddress* gsm, WdpAddress* out);
int32_t ANSI2WDP(uint8_t bearerType, const GsmAddress* gsm, WdpAddress* out);
int32_t WDP2GSM(GsmAddress* out, const WdpAddress* wdp);
int32_t WDP2ANSI(GsmAddress* out, const WdpAddress* wdp);
int32_t SmsAddr2WDP(uint8_t bearerType, const GsmAddress* gsm, WdpAddress* out);
int32_t WDP2SmsAddr(GsmAddress* out, const WdpAddress* wdp);

// Length, bearer and port equal, and the same address bytes; GSM SMS addresses compare their
// digits only (type of number and numbering plan aside).
bool WdpAddrEqual(const WdpAddress* a, const WdpAddress* b);

// "bearer/port/" and then "TON(t),NPI(n),digits" for an SMS address, else the address bytes in
// decimal joined by "."; cut at the buffer size. Returns the buffer.
char* WdpAddrToText(const WdpAddress* wdp, char* buffer, int32_t size);
// The same into one static 100-byte buffer, overwritten by the next call.
const char* WdpAddrText(const WdpAddress* wdp);
// A WDP address written as hexadecimal text (as settings keep them): a first byte with bit 7 set
// when a bearer byte follows, bit 6 when a 16-bit port follows and the address length in bits
// 0-5, then the bearer, the port (most significant byte first) and the address bytes. The text
// runs to its end or to the first character that is no hexadecimal digit. Returns the text
// length read, or 0 (out untouched) when the bytes are not such an address: an odd count of
// digits, a length other than that of the rest, an address over 25 bytes.
int32_t WdpAddrDecode(WdpAddress* out, const char* text);
// Four decimal numbers of 0 to 255 separated by three dots, nothing else: an IPv4 WDP address
// (port 0). False (out untouched) for any other text.
bool WdpAddrFromDotted(WdpAddress* out, const char* text);
