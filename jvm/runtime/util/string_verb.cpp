// The print verb 'S': one java/lang/String handle, printed with its chars cut to 8 bits, or
// "<null>"; with '#' the text is enclosed in double quotes.
#include "jvm/runtime/util/string_verb.h"

#include "jvm/runtime/objhandle.h"

namespace {


void put(FmtState* state, char c) { fmt_putc(state, c); }

void put_text(FmtState* state, const char* s) {
    while (*s)
        put(state, *s++);
}

} // namespace

int vm_printStringVerb(va_list* args, FmtState* state, u32, const FmtTable*) {
    const ObjHandle* string = static_cast<const ObjHandle*>(va_arg(*args, void*));
    if (!string || !string->data) {
        put_text(state, "<null>");
        return 0;
    }
    const u32* words = word_ptr<const u32>(string->data);
    const ObjHandle* value = word_ptr<const ObjHandle>(words[0]);
    u32 offset = words[1], count = words[2];
    bool quoted = state->flags & FMT_ALT;
    if (quoted) put(state, '"');
    if (value && value->data && handle_is_array(value)) {
        // Never past the char array, whatever the String's words say.
        u32 length = handle_array_length(value);
        const u16* chars = word_ptr<const u16>(value->data);
        for (u32 i = 0; i < count && offset < length && i < length - offset; i++)
            put(state, char(u8(chars[offset + i])));
    }
    if (quoted) put(state, '"');
    return 0;
}

int vm_installStringVerb() {
    return fmt_install_verb('S', vm_printStringVerb);
}
