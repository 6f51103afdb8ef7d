// The plain text field type: numeric-class modes at first, then every mode of the text classes
// but the 0x40 preference; any text is valid and shown as it is.
#include <cstring>

#include "browser/engine/uitext/uitext_internal.h"

namespace {

void plain_initialise(TextData* td, const char*) {
    td->typeData.plainWord = 1;
}

uint32_t plain_allowed(TextData* td, uint16_t modeFlags, int32_t) {
    if (td->typeData.plainWord) {
        td->typeData.plainWord = 0;
        return 16;
    }
    if (modeFlags & 0x40) return 0;
    return (modeFlags & 0x3E) ? 0x3E : 0;
}

bool plain_validate(TextData*, const char*) {
    return true;
}

int32_t plain_display(TextData* td, char* out, int32_t size, int32_t* cursor) {
    const char* t = ui_text(td);
    int32_t n = int32_t(strlen(t));
    if (n > size - 1) n = size - 1;
    memcpy(out, t, size_t(n));
    out[n] = 0;
    ui_text_done(td);
    if (cursor) *cursor = td->cursor < n ? td->cursor : n;
    return n;
}

int32_t plain_set_text(TextData*, const char* utf8, char* out, int32_t size) {
    int32_t n = int32_t(strlen(utf8));
    if (n > size - 1) n = size - 1;
    memcpy(out, utf8, size_t(n));
    out[n] = 0;
    return n;
}

void plain_changed(TextData* td) {
    td->full = td->count >= td->maxChars;
    td->acceptable = td->count > 0 || td->emptyRule != 0;
}

bool plain_describe(TextData*) {
    return true;
}

void plain_release(TextData*) {}

} // namespace

const FieldTypeDesc kUITextPlainTypeDesc = {
    kUITextPlainType, 0,
    0x003E,           plain_allowed,
    plain_validate,   nullptr,
    plain_display,    plain_set_text,
    plain_changed,    plain_describe,
    plain_initialise, plain_release,
};
