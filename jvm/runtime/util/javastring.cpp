#include "jvm/runtime/util/javastring.h"

#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/util/utf8.h"
#include "ruda/port/mem/heap.h"

namespace {

// A String over a new char array of count chars; *chars receives the array's data.
ObjHandle* new_string(u32 count, u16** chars) {
    ObjHandle* string_class = vm_findClass("java/lang/String", true, true, nullptr, true, nullptr);
    if (!string_class) return nullptr;
    ObjHandle* array = count < kMaxArrayLength ? gc_newArray(kTypeChar, count) : nullptr;
    ObjHandle* string = array ? gc_newObject(string_class) : nullptr;
    if (!string) return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    u32* words = object_data(string);
    words[0] = ptr_word(array);
    words[1] = 0;
    words[2] = count;
    *chars = object_data<u16>(array);
    return string;
}

} // namespace

const u16* vm_stringChars(const ObjHandle* string, u32* count) {
    *count = 0;
    if (!string || !string->data) return nullptr;
    const u32* words = object_data(string);
    const ObjHandle* value = word_ptr<const ObjHandle>(words[0]);
    if (!value || !value->data || array_type(value) != kTypeChar) return nullptr;
    u32 length = handle_array_length(value), offset = words[1], n = words[2];
    if (offset > length) return nullptr;
    *count = n < length - offset ? n : length - offset;
    return object_data<const u16>(value) + offset;
}

s32 string_hashCode(ObjHandle* string) {
    u32* words = object_data(string);
    if (words[3]) return s32(words[3]);
    u32 count;
    const u16* chars = vm_stringChars(string, &count);
    u32 h = 0;
    for (u32 i = 0; i < count; i++)
        h = 31 * h + chars[i];
    words[3] = h;
    return s32(h);
}

ObjHandle* vm_newStringFromBytes(const char* bytes, u32 count) {
    if (!bytes) count = 0;
    u16* chars;
    ObjHandle* string = new_string(count, &chars);
    if (!string) return nullptr;
    for (u32 i = 0; i < count && bytes[i]; i++)
        chars[i] = u8(bytes[i]);
    return string;
}

ObjHandle* vm_newStringFromChars(const u16* chars, u32 count) {
    u16* into;
    ObjHandle* string = new_string(count, &into);
    if (string && chars && count) memcpy(into, chars, count * 2);
    return string;
}

u32 vm_stringHash(const ObjHandle* string) {
    u32 count;
    const u16* chars = vm_stringChars(string, &count);
    u32 hash = 0;
    for (u32 i = 0; i < count; i++)
        hash = 31 * hash + chars[i];
    return hash;
}

ObjHandle* vm_newStringFromUtf8(const char* utf8) {
    if (!utf8) utf8 = "";
    u32 count = vm_utf8CharCount(utf8);
    u16* chars;
    ObjHandle* string = new_string(count, &chars);
    if (!string) return nullptr;
    vm_utf8ToChars(utf8, chars, count, &count);
    return string;
}

char* vm_stringToBytes(const ObjHandle* string, char* buffer, u32 size) {
    if (size == 0) return buffer;
    u32 count;
    const u16* chars = vm_stringChars(string, &count);
    if (count > size - 1) count = size - 1;
    for (u32 i = 0; i < count; i++)
        buffer[i] = char(u8(chars[i]));
    buffer[count] = 0;
    return buffer;
}

char* vm_stringToNewBytes(const ObjHandle* string) {
    u32 count;
    vm_stringChars(string, &count);
    void* buffer = emalloc(count + 1);
    if (!buffer || is_error_ptr(buffer)) return static_cast<char*>(vm_throwOutOfMemoryError());
    return vm_stringToBytes(string, static_cast<char*>(buffer), count + 1);
}

char* vm_stringToUtf8(const ObjHandle* string, char* buffer, u32 size) {
    if (!buffer || size == 0) return buffer;
    u32 count;
    const u16* chars = vm_stringChars(string, &count);
    return vm_charsToUtf8(chars, count, buffer, size);
}
