// A UTF-16 copy of a UTF-8 string on the kernel heap.
#include "ruda/port/errors/errors.h"
#include "ruda/port/lib/utf.h"
#include "ruda/port/mem/heap.h"

u16* wstrdup_utf8(const char* string) {
    u32 units = utf8_unit_count(string) + 1;
    void* p = emalloc(units * 2);
    if (!p || is_error_ptr(p)) return nullptr;
    u16* copy = static_cast<u16*>(p);
    utf8_to_wstr(copy, units, string);
    return copy;
}
