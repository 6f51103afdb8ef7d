// The print verb 'S': one java/lang/String handle, printed with its chars cut to 8 bits, or
// "<null>"; with '#' the text is enclosed in double quotes.
#include "jvm/runtime/util/string_verb.h"
#include "jvm/vm_entry.h"

#include "jvm/runtime/heap/heapspace.h"
#include "jvm/runtime/util/javastring.h"

namespace {

void put_text(FmtState* state, const char* s) {
    while (*s)
        fmt_putc(state, *s++);
}

} // namespace

int vm_printStringVerb(va_list* args, FmtState* state, u32, const FmtTable*) {
    const ObjHandle* string = static_cast<const ObjHandle*>(va_arg(*args, void*));
    if (!string || !string->data) {
        put_text(state, "<null>");
        return 0;
    }
    bool quoted = state->flags & FMT_ALT;
    if (quoted) fmt_putc(state, '"');
    // Never past the char array, whatever the String's words say.
    u32 count;
    const u16* chars = vm_stringChars(string, &count);
    for (u32 i = 0; i < count; i++)
        fmt_putc(state, char(u8(chars[i])));
    if (quoted) fmt_putc(state, '"');
    return 0;
}

int vm_installStringVerb() {
    return fmt_install_verb('S', vm_printStringVerb);
}

// The VM's kernel init routine: the %S verb, and the Java heap's handle space and mark bits,
// whose ranges can only be placed with privilege (the VM itself starts in user mode).
void vm_format_install() {
    if (vm_installStringVerb() != 0) kprintf("vm_format_install: no room for %%S\n");
    gc_initHandleSpace();
}
