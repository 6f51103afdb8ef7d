// The layout of a header list's handle, for the list's own files.
#pragma once

#include <cstdint>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

struct MimeHeaderBlock {
    uint32_t count;
    uint32_t bytesize;
    MimeHeaderEntry entries[1]; // count + 1 of them
};

inline int32_t MimeHeaderBlockSize(uint32_t entries) {
    return int32_t(8 + 12 * entries);
}

inline NqMID* MimeHeaderValue(const MimeHeaderEntry& e) {
    return word_ptr<NqMID>(e.value);
}

// A parameter of Content-Type or Content-Disposition (it is written "; name=value").
inline bool MimeHeaderIsParam(int32_t id) {
    return (id > kHeader_ctparam && id < kHeader_ctparam_end) ||
           (id > kHeader_cdparam && id < kHeader_cdparam_end);
}
// The bytes a parameter value gains in the text form: 0 for a token, else the two quotes of a
// quoted string and a backslash before each quote and backslash in it.
uint32_t MimeParamQuoting(NqMID* value);

// The index of the first entry with the id, or -1.
int32_t MimeHeaderFind(const MimeHeaderBlock* b, int32_t id);
// Appends an entry (the value's reference passes to the list).
void MimeHeaderAppend(NqMID* list, int32_t id, NqMID* value);
