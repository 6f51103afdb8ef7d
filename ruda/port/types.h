// Basic types of the kernel and the conversion between 32-bit words and pointers.
//
// The system's data structures are made of 32-bit words, and words hold addresses. Every address
// that the system stores in a word lies below 4 GB; word_ptr and ptr_word are the only places
// where a word becomes a pointer or a pointer a word.
#pragma once

#include <cstddef>
#include <cstdint>

using u8 = uint8_t;
using u16 = uint16_t;
using u32 = uint32_t;
using u64 = uint64_t;
using s8 = int8_t;
using s16 = int16_t;
using s32 = int32_t;
using s64 = int64_t;
using uptr = uintptr_t;

extern "C" [[noreturn]] void word_range_fault(uptr value);

// A pointer stored in a 32-bit word.
inline u32 ptr_word(const void* p) {
    uptr v = reinterpret_cast<uptr>(p);
    if (v > 0xFFFFFFFFu) word_range_fault(v);
    return static_cast<u32>(v);
}

template <typename T = void>
inline T* word_ptr(u32 w) {
    return reinterpret_cast<T*>(static_cast<uptr>(w));
}

// A function address stored in a 32-bit word (the image text lies below 4 GB).
template <typename F>
inline u32 fn_word(F* f) {
    return ptr_word(reinterpret_cast<const void*>(f));
}

template <typename F>
inline F* word_fn(u32 w) {
    return reinterpret_cast<F*>(static_cast<uptr>(w));
}
