// The record block of the record databases, in memory and on disk alike (little-endian):
// {LUID u32, field count n u16, flags u16 (bit 0: the database's cached copy), n words of
// (type << 30 | end offset of the field's data counted from the table's end), the data}.
// Field types: 1 binary, 2 string (with its zero byte), 3 blank (no type yet).
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_mid.h"

enum : int32_t { kFieldBinary = 1, kFieldString = 2, kFieldBlank = 3 };
enum : uint32_t { kNqDBFieldOffsetMask = 0x3FFFFFFF, kNqDBRecCached = 1 };

inline int32_t NqDBRecGetClearedSize(int32_t n) {
    return 8 + 4 * n;
}

namespace NqDBRecordFormat {

// A block read from a store: false when it is shorter than its header and field table, or a
// field's end offset goes backwards or past the block.
bool IsValid(const uint8_t* block, int32_t size);

// A new block of n empty fields with the given types (blank without), LUID 0.
NqMID* NewBlock(int32_t n, const uint8_t* types);

int32_t FieldCount(NqMID* block);
int32_t FieldType(NqMID* block, int32_t field);
int32_t FieldSize(NqMID* block, int32_t field);
// The field's bytes inside a locked block of `size` bytes and their length; nil for a field the
// block does not hold.
const uint8_t* FieldSpan(const uint8_t* block, int32_t size, int32_t field, int32_t* length);
// Copies up to length bytes of the field (length < 0: all); answers the field's length.
int32_t ReadField(NqMID* block, int32_t field, void* buffer, int32_t length);
// Stores the field's data (nil or 0 bytes: an empty field of the type), moving the later fields.
void SetField(NqMID* block, int32_t field, int32_t type, const void* data, int32_t length);
// Empties every field, keeping the types.
void Clear(NqMID* block);

} // namespace NqDBRecordFormat
