// The T9 adaptation layer's one state record, shared by its files.
#pragma once

#include <cstdint>

#include "browser/framework/event/t9/nq_t9.h"
#include "kits/t9/t9.h"
#include "kits/t9/t9_cdb.h"
#include "kits/t9/t9_ldb.h"

struct NqT9State {
    alignas(8) uint8_t alpha[kT9RecordSize];   // the alphabetic field record
    alignas(8) uint8_t chinese[kT9RecordSize]; // the Chinese field record
    // The edit buffers: [0] the fields' text, [1] a text being decoded before it is handed over.
    uint16_t buffers[2][kNqT9BufferChars];
    // The core's auxiliary areas: the language database's view, the Chinese database's header.
    alignas(8) uint8_t alphaAux[sizeof(T9Ldb)];
    alignas(8) uint8_t chineseAux[kT9CdbTableList];
    uint16_t encoding;
    uint16_t language;
    uint8_t* udb;
    uint32_t udbSize;
    NqT9Database databases[2]; // ids 0x100-0x1FF, 0x200-0x2FF
    const uint8_t* selected;   // the database of the last Chinese data request
    const uint16_t* components;
    int32_t componentCount;
    int32_t rows;
    bool enabled;
};

NqT9State& nq_t9_state();
T9Record* nq_t9_alpha();
T9Record* nq_t9_chinese();
bool nq_t9_ready(const T9Record* r);
// The layer's data request callback of the Chinese field.
uint32_t nq_t9_chinese_request(T9Record* r, void* header);
