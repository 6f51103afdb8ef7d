// WTP protocol data units: the fixed headers, the transport information items (TPIs) behind
// them, concatenated PDUs, the initiator's transaction identifiers and the plan by which a
// message is cut into packets. Everything read is checked against the datagram: a length that
// runs past it makes the PDU malformed (abort reason 1), never a read outside it.
#pragma once

#include <cstdint>

enum : uint8_t {
    kWtpInvoke = 1,
    kWtpResult = 2,
    kWtpAck = 3,
    kWtpAbort = 4,
    kWtpSegInvoke = 5,
    kWtpSegResult = 6,
    kWtpNack = 7,
};
constexpr uint8_t kWtpAbortProtoErr = 1; // malformed PDU or TPIs
constexpr uint8_t kWtpNoSar = 4;         // the peer does not do segmentation and reassembly
constexpr uint16_t kWtpResultOk = 0xFFFF;
constexpr uint16_t kWtpTooLarge = 8194; // more than 256 packets
constexpr uint16_t kWtpClass0TooLarge = 8195;
constexpr int32_t kWtpMostPackets = 256;
constexpr int32_t kWtpDefaultSendLimit = 1450;

struct WtpTpiUnknown {
    uint8_t identity;
    uint8_t kind;  // 1 unknown TPI, 2 unknown parameter
    uint8_t extra; // the parameter
};

struct WtpPdu {
    uint8_t type;
    bool con, gtr, ttr, rid;
    uint16_t tid;
    // Invoke
    uint8_t version, tidNew, up, tclass;
    // Abort
    uint8_t abortType, reason;
    // Segmented Invoke / Result
    uint8_t psn;
    // Negative Ack: the missing PSNs (pointer into the datagram)
    uint8_t missingCount;
    const uint8_t* missing;
    // TPIs
    bool hasPsnTpi;
    uint8_t psnTpi;
    uint32_t mru, totalSize, delay, groupSize;
    const uint8_t* info;
    uint8_t infoLength;
    uint8_t unknownCount;
    WtpTpiUnknown unknown[3];
    int32_t headerLength; // fixed header and TPIs: where the user data begins
};

// 0, or the abort reason (1) for a PDU shorter than its fixed header or with malformed TPIs.
int32_t WtpPduParse(const uint8_t* data, int32_t length, WtpPdu* out);

// The PDUs of a datagram: one, or those of a concatenation (first byte 0, each PDU behind a
// one-byte or, with bit 7 set, two-byte length). The split stops at a length past the
// datagram. Returns the count written (at most `most`).
struct WtpPart {
    const uint8_t* data;
    int32_t length;
};
int32_t WtpSplit(const uint8_t* data, int32_t length, WtpPart* parts, int32_t most);

// The initiator's transaction identifiers: the counter starts from random bytes of the crypto
// kit (mixed with the clock), 14 bits; each new TID is one more, and the one that reaches
// 0x8000 wraps to 0 and must carry TIDnew.
struct WtpTidCounter {
    uint16_t counter;
    bool tidNewPending;
};
void WtpTidInit(WtpTidCounter* c);
uint16_t WtpNextTid(WtpTidCounter* c, bool* tidNew);

// "phone:maxsndbuf", a number; 1450 when absent, empty or 0.
int32_t WtpSendLimit();
// How a message of length bytes goes out under send limit S with lowerHeader bytes of the layers
// below: *packets 1 for a single Invoke, else the number of packets (the last may be empty);
// 0xFFFF, 8194 for more than 256 packets, 8195 for a class 0 message that needs more than one.
uint16_t WtpSegmentPlan(int32_t length, int32_t sendLimit, int32_t lowerHeader, int32_t tclass,
                        int32_t* packets, int32_t* payload);
