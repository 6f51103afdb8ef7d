// The message of a reply (event 72) or of one group of a reply (event 120) that an agent hands
// the request manager: a head, then the bytes. The head's offsets index the bytes; a middle or
// last group carries data only.
#pragma once

#include <cstdint>

struct NqMID;

constexpr uint8_t kNagsReplyWhole = 6, kNagsReplyFirst = 23, kNagsReplyMiddle = 24,
                  kNagsReplyLast = 25;

struct NagsReplyHead {
    uint32_t action; // the request's handle word
    uint8_t type;    // kNagsReply*
    uint8_t status;  // WSP status octet (0 for middle and last groups)
    uint16_t unused;
    int32_t total; // the whole data size the gateway gave, or -1
    uint16_t contentType, contentTypeLength, headers, headersLength, data, dataLength;
};

// A new message block, or null when the bytes do not hold what the offsets say.
NqMID* NagsReplyNew(NqMID* action, uint8_t type, uint8_t status, int32_t total,
                    const uint8_t* bytes, int32_t length, const uint16_t offsets[6]);
// The head of a message and its bytes (null when the block is not one).
const NagsReplyHead* NagsReplyRead(NqMID* message, const uint8_t** bytes);
