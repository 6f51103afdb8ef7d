// The file natives' shared helpers.
#include "native/com/veltra/io/file_natives.h"

#include <cstdarg>
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/util/javastring.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace filenat {

bool path_of(u32 string, Path* out) {
    ObjHandle* s = native_object(string);
    out->chars = nullptr;
    out->count = 0;
    if (!s) return false;
    out->chars = vm_stringChars(s, &out->count);
    return true;
}

bool path_plain(const Path& p) {
    u32 start = 0;
    for (u32 i = 0; i <= p.count; i++) {
        if (i < p.count && p.chars[i] != '/') continue;
        u32 n = i - start;
        const u16* c = p.chars + start;
        if (p.count && (n == 0 || (n == 1 && c[0] == '.') || (n == 2 && c[0] == '.' && c[1] == '.')))
            return false;
        start = i + 1;
    }
    return true;
}

void path_split(const Path& p, Path* parent, Path* last) {
    u32 slash = p.count;
    while (slash > 0 && p.chars[slash - 1] != '/')
        slash--;
    *parent = {p.chars, slash ? slash - 1 : 0};
    *last = {p.chars + slash, p.count - slash};
}

u8* transfer_range(u32 array, s32 offset, s32 length, const char* npe_message,
                   const char* bounds_class) {
    const ObjHandle* data = native_object(array);
    if (!data) {
        vm_throwNullPointerException(npe_message);
        return nullptr;
    }
    if (offset < 0 || length < 0 || u64(offset) + u64(length) > handle_array_length(data)) {
        raise(bounds_class);
        return nullptr;
    }
    return native_fields<u8>(data) + offset;
}

bool position_arg(s64 value, const char* negative_message, const char* too_large_message,
                  s32* out) {
    if (value < 0) {
        vm_throwIOException(negative_message);
        return false;
    }
    if (value > 0x7FFFFFFF) {
        vm_throwIOException(too_large_message);
        return false;
    }
    *out = s32(value);
    return true;
}

void raise(const char* class_name, const char* format, ...) {
    if (!format) {
        vm_throwByClassName(nullptr, class_name, nullptr);
        return;
    }
    // Room for a volume, a path of 512 characters and a code's text: longer than the VM's own
    // 256-byte messages, which would cut the code's text off a long path.
    static char message[1024];
    va_list ap;
    va_start(ap, format);
    int n = kvsnprintf(message, sizeof message, format, ap);
    va_end(ap);
    if (n < 256) {
        vm_throwByClassName(nullptr, class_name, "%s", message);
        return;
    }
    if (vm_exceptionPending()) return;
    ObjHandle* text = vm_newStringFromBytes(message, u32(n));
    ObjHandle* exception = text ? vm_newInstanceByName(kSkipAccessChecks, nullptr, class_name,
                                                       "(Ljava/lang/String;)", ptr_word(text))
                                : nullptr;
    if (exception) vm_setPendingException(vm_currentEnv(), exception);
}

bool PtrList::push(void* item) {
    if (count == capacity) {
        u32 grown = capacity ? capacity * 2 : 32;
        auto* bigger = static_cast<void**>(emalloc_nogc(grown * sizeof(void*)));
        if (!bigger || is_error_ptr(bigger)) return false;
        if (items) memcpy(bigger, items, count * sizeof(void*));
        efree(items);
        items = bigger;
        capacity = grown;
    }
    items[count++] = item;
    return true;
}

void PtrList::free() {
    if (items) efree(items);
    items = nullptr;
    count = capacity = 0;
}

ObjHandle* new_string_array(u32 n) {
    ObjHandle* string_class = vm_findClass("java/lang/String", false, true, nullptr, true, nullptr);
    return string_class ? new_object_array(string_class, n) : nullptr;
}

ObjHandle* new_object_array(ObjHandle* clazz, u32 n) {
    ObjHandle* a = gc_newObjectArray(clazz, s32(n));
    if (!a && !vm_exceptionPending()) vm_throwOutOfMemoryError();
    return a;
}

bool child_path(const Path& parent, const u16* name, u32 name_count, u16* buffer, u32 capacity,
                u32* count) {
    u32 n = parent.count + (parent.count ? 1 : 0) + name_count;
    if (n > capacity) return false;
    memcpy(buffer, parent.chars, parent.count * 2);
    u32 at = parent.count;
    if (parent.count) buffer[at++] = '/';
    memcpy(buffer + at, name, name_count * 2);
    *count = n;
    return true;
}

} // namespace filenat
