// WDP over SMS: the user-data header (port addressing, concatenation, WCMP), the "//WD" text
// form with Base64, reassembly of concatenated datagrams in the WAP buffer cache, and the WCMP
// answers (Echo Reply, Destination Unreachable, Message Too Big).
#pragma once

#include <cstdint>

#include "browser/engine/framework/wapstack/wdp_address.h"
#include "browser/engine/framework/wapstack/wnet_buf.h"

struct WdpAdapterInstance;

// Parse errors of the user-data header and of reassembly.
enum : int32_t {
    kSmsErrSegmentSize = 1,  // a non-last segment of another size than the first
    kSmsErrPastCapacity = 4, // a segment beyond the reassembly buffer
    kSmsErrNonLastSize = 5,  // the non-last segments would not fit
    kSmsErrHeaderLength = 6, // the header runs past the user data
    kSmsErrPort16 = 7,       // 16-bit port element of the wrong length
    kSmsErrPort8 = 8,        // 8-bit port element of the wrong length
    kSmsErrConcat16 = 9,     // bad 16-bit concatenation element
    kSmsErrConcat8 = 10,     // bad 8-bit concatenation element
    kSmsErrOtherTotal = 11,  // the same datagram with another segment count
};

struct SmsUdhInfo {
    uint32_t reference;
    uint16_t origPort;
    uint16_t destPort;
    uint16_t total;
    uint16_t segment;
    uint32_t concatenated;
    uint16_t wcmpLength;
    uint16_t headerLength; // the header's bytes, its length byte included
    const uint8_t* wcmp;
};

// The reassembly record at the start of a cache slot's buffer (44 bytes are kept for it); the
// set of received segments lies in the last 32 bytes of the buffer.
struct SmsReassembly {
    uint32_t reference;
    uint16_t origPort;
    uint16_t destPort;
    uint16_t total;
    uint16_t missing; // 0xFFFF before the first segment
    uint8_t mode;     // 0 eight-bit data, 2 text
    uint8_t nonLastKnown;
    uint16_t segmentPayload; // per concatenated segment
    uint16_t singlePayload;  // of an unconcatenated message
    uint16_t dataLength;
    uint16_t capacity;
    uint16_t nonLastSize;
};
constexpr int32_t kSmsReassemblyBase = 44;
constexpr int32_t kSmsReceivedSet = 32;
static_assert(sizeof(SmsReassembly) <= kSmsReassemblyBase, "the record fits its room");

constexpr uint8_t kWcmpUnreachable = 51, kWcmpTooBig = 60, kWcmpEchoRequest = 178,
                  kWcmpEchoReply = 179;
constexpr int32_t WCMP_ECHO_REPLY_OVERHEAD = 6;

// The WCMP message the adapter received last, and where it came from.
struct SmsWcmpInfo {
    int32_t bearerIndex;
    uint8_t data[160];
    int32_t length;
    uint8_t address[kWdpAddrBlockSize];
    uint16_t origPort;
};

// The SMS adapter's operations (open, close, arrived, send).
void* SmsAdapterOpen(WdpAdapterInstance* wdp);
void SmsAdapterClose(WdpAdapterInstance* wdp);
void SmsAdapterReceive(WdpAdapterInstance* wdp, uint16_t localPort, const WdpAddress* source,
                       WNetBufH buf, uint16_t remotePort);
int32_t SmsAdapterSend(WdpAdapterInstance* wdp, uint16_t localPort, const WdpAddress* to,
                       WNetBufH buf, uint16_t remotePort);

// 1 when a datagram or a WCMP message is complete (the buffer is taken in every case).
int32_t Gsm2NetReceive(int32_t bearerIndex, const WdpAddress* source, WNetBufH buf,
                       SmsWcmpInfo* wcmp);
// The first complete datagram: its buffer (*localPort the destination, *address the sender
// with the originating port); null when none.
WNetBufH Gsm2NetTakeComplete(uint16_t* localPort, WdpAddress* address);
void Gsm2NetAnswerWcmp(const SmsWcmpInfo* wcmp);
void Gsm2NetUnreachable(int32_t bearerIndex, uint16_t localPort, uint16_t origPort,
                        const WdpAddress* address);
void Gsm2NetTooBig(int32_t bearerIndex, uint16_t localPort, uint16_t origPort,
                   const WdpAddress* address);
int32_t SmsWrapWcmp(const uint8_t* wcmp, int32_t length, uint8_t* out, int32_t room);

// 0 or an error above; out->headerLength tells where the payload begins.
int32_t SmsUdhParse(const uint8_t* data, int32_t length, SmsUdhInfo* out);
// Starts an empty record in a buffer area of size bytes for that mode.
void SmsReassemblyInit(uint8_t* area, int32_t size, uint8_t mode);
int32_t SmsReassemblyAdd(uint8_t* area, int32_t size, const uint8_t* data, int32_t length);
// The reassembled bytes (at most room) and the ports; their count.
int32_t SmsReassemblyCopy(const uint8_t* area, uint16_t* destPort, uint16_t* origPort, uint8_t* out,
                          int32_t room);
