// The operations of java.math.MutableBigInteger on its objects (instance words: 0 value, 1
// intLen, 2 offset), shared by its natives. Every one that allocates answers false or null with
// OutOfMemoryError pending when it cannot, leaving the objects as they were at that point.
#pragma once

#include "jvm/runtime/objhandle.h"
#include "native/native_args.h"

namespace mbi {

enum : u32 { kValue = 0, kIntLen = 1, kOffset = 2 };

inline ObjHandle* value_array(const ObjHandle* m) {
    return native_object(native_fields(m)[kValue]);
}
inline u32 value_length(const ObjHandle* m) {
    return handle_array_length(value_array(m));
}
inline u32 int_len(const ObjHandle* m) {
    return native_fields(m)[kIntLen];
}
inline u32 offset_of(const ObjHandle* m) {
    return native_fields(m)[kOffset];
}
// The first word in use (read anew after any allocation).
inline u32* words(const ObjHandle* m) {
    return native_fields<u32>(value_array(m)) + offset_of(m);
}
inline u32* value_words(const ObjHandle* m) {
    return native_fields<u32>(value_array(m));
}
inline void set_len(ObjHandle* m, u32 len, u32 offset) {
    native_fields(m)[kIntLen] = len;
    native_fields(m)[kOffset] = offset;
}
inline void set_value(ObjHandle* m, ObjHandle* array) {
    native_fields(m)[kValue] = ptr_word(array);
}

void clear(ObjHandle* m);
s32 compare(const ObjHandle* a, const ObjHandle* b);
s32 lowest_set_bit(const ObjHandle* m);
void normalize(ObjHandle* m);
bool copy_value(ObjHandle* m, const ObjHandle* from);
bool right_shift(ObjHandle* m, u32 n);
bool left_shift(ObjHandle* m, u32 n);
u32 divadd(const u32* a, u32 alen, u32* result, u32 offset);
u32 mulsub(u32* q, const u32* a, u32 x, u32 len, u32 offset);
bool add(ObjHandle* m, ObjHandle* addend);
s32 subtract(ObjHandle* m, ObjHandle* b);
s32 difference(ObjHandle* m, ObjHandle* b);
bool multiply(ObjHandle* m, ObjHandle* y, ObjHandle* z);
bool mul_word(ObjHandle* m, u32 y, ObjHandle* z);
bool divide_one_word(ObjHandle* m, u32 divisor, ObjHandle* quotient);
bool divide(ObjHandle* m, ObjHandle* b, ObjHandle* quotient, ObjHandle* rem);
// n / d for the unsigned word d as the class library's divWord computes it; false for d = 0.
bool div_word(u64 n, u32 d, u32* quotient_and_remainder);
ObjHandle* binary_gcd(ObjHandle* m, ObjHandle* v);
u32 binary_gcd_words(u32 a, u32 b);

} // namespace mbi
