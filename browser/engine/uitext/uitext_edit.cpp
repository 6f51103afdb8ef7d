// Editing a text-entry field: insertion at the cursor in insert or overwrite mode within the
// maximum, deletion, the cursor and its moves, the clear key (a URL field keeps its host), the
// text replaced, and the generic keys.
#include <cstring>

#include "browser/engine/uitext/uitext_internal.h"

namespace {

int32_t count_chars(const char* t, int32_t from, int32_t to) {
    int32_t n = 0;
    for (int32_t at = from; at < to && t[at];) {
        int32_t k = TVTextCharLength(t + at);
        at += k > 0 ? k : 1;
        n++;
    }
    return n;
}

// Room for bytes more: the buffer grows by at least 64 bytes.
bool reserve(TextData* td, int32_t bytes) {
    int32_t length = UITextLength(td);
    if (length + bytes <= td->capacity) return true;
    int32_t grow = bytes > 64 ? bytes : 64;
    if (GlueMemResize(td->text, td->capacity + 1 + grow, 0) != 0) return false;
    td->capacity += grow;
    return true;
}

void after_change(TextData* td) {
    td->changed = 1;
    td->redraw = 1;
    td->pFieldTypeDesc->changed(td);
}

} // namespace

int32_t UITextLength(TextData* td) {
    const char* t = ui_text(td);
    int32_t n = int32_t(strlen(t));
    ui_text_done(td);
    return n;
}

bool ui_insert(TextData* td, const char* utf8, int32_t bytes) {
    if (!utf8 || bytes <= 0) return false;
    const char* t = ui_text(td);
    int32_t length = int32_t(strlen(t));
    int32_t n = count_chars(utf8, 0, bytes);
    int32_t cursor = td->cursor > length ? length : td->cursor;
    bool insert = td->insert;
    // Overwriting: the bytes of the next n characters go.
    int32_t replaced = 0;
    if (!insert) {
        int32_t at = cursor;
        for (int32_t i = 0; i < n && t[at]; i++) {
            int32_t k = TVTextCharLength(t + at);
            at += k > 0 ? k : 1;
        }
        replaced = at - cursor;
    }
    int32_t before = insert ? td->count : count_chars(t, 0, cursor);
    int32_t replacedChars = count_chars(t, cursor, cursor + replaced);
    ui_text_done(td);
    if (insert && td->full) return false;
    if (!insert && td->full && n > replacedChars) return false;
    if (before + n > td->maxChars) return false;
    if (!reserve(td, bytes - replaced)) return false;
    char* w = ui_text_writable(td);
    memmove(w + cursor + bytes, w + cursor + replaced, size_t(length - cursor - replaced + 1));
    memcpy(w + cursor, utf8, size_t(bytes));
    ui_text_done(td);
    td->count = uint16_t(td->count + n - replacedChars);
    td->cursor = uint16_t(cursor + bytes);
    after_change(td);
    ui_after_insert_mode(td);
    return true;
}

bool ui_delete(TextData* td, bool before) {
    const char* t = ui_text(td);
    int32_t length = int32_t(strlen(t));
    int32_t cursor = td->cursor > length ? length : td->cursor;
    int32_t from, to;
    if (before) {
        if (cursor == 0) {
            ui_text_done(td);
            return false;
        }
        from = int32_t(TVTextPrevChar(t, t + cursor) - t);
        to = cursor;
    } else {
        if (cursor >= length) {
            ui_text_done(td);
            return false;
        }
        from = cursor;
        int32_t k = TVTextCharLength(t + cursor);
        to = cursor + (k > 0 ? k : 1);
    }
    ui_text_done(td);
    char* w = ui_text_writable(td);
    memmove(w + from, w + to, size_t(length - to + 1));
    ui_text_done(td);
    td->count = uint16_t(td->count - 1);
    td->cursor = uint16_t(from);
    after_change(td);
    return true;
}

void ui_set_cursor(TextData* td, int32_t byteOffset) {
    const char* t = ui_text(td);
    int32_t length = int32_t(strlen(t));
    int32_t at = byteOffset < 0 ? 0 : byteOffset > length ? length : byteOffset;
    // Never inside a character.
    while (at > 0 && at < length && (uint8_t(t[at]) & 0xC0) == 0x80)
        at--;
    // At the end of a full field the cursor stays before the last character.
    if (td->full && at >= length && length > 0) at = int32_t(TVTextPrevChar(t, t + length) - t);
    ui_text_done(td);
    td->cursor = uint16_t(at);
    td->redraw = 1;
    ui_recheck_mode(td);
    if (td->shift == 1) td->shift = 0;
    td->pFieldTypeDesc->changed(td);
}

void ui_cursor_forward(TextData* td) {
    const char* t = ui_text(td);
    int32_t length = int32_t(strlen(t));
    int32_t at = td->cursor;
    if (at < length) {
        int32_t k = TVTextCharLength(t + at);
        at += k > 0 ? k : 1;
    }
    // In a full field in overwrite mode not onto the terminator.
    if (td->full && !td->insert && at >= length && length > 0)
        at = int32_t(TVTextPrevChar(t, t + length) - t);
    ui_text_done(td);
    ui_set_cursor(td, at);
}

void ui_cursor_back(TextData* td) {
    const char* t = ui_text(td);
    int32_t at = int32_t(TVTextPrevChar(t, t + td->cursor) - t);
    ui_text_done(td);
    ui_set_cursor(td, at);
}

void ui_clear(TextData* td) {
    const char* t = ui_text(td);
    int32_t length = int32_t(strlen(t));
    int32_t keep = 0;
    if (td->flags & kUITextURL) {
        const char* dot = strrchr(t, '.');
        if (dot)
            keep = int32_t(dot - t) + 1;
        else if (!strncmp(t, "http://", 7))
            keep = 7;
        else
            keep = length; // not a URL: the text stays
    }
    ui_text_done(td);
    char* w = ui_text_writable(td);
    w[keep] = 0;
    ui_text_done(td);
    td->count = uint16_t(ui_char_index(td, keep));
    td->cursor = 0;
    td->shift = 0;
    after_change(td);
}

void ui_replace_text(TextData* td, const char* utf8) {
    char* stripped = nullptr;
    char small[256];
    int32_t size = int32_t(strlen(utf8)) + 1;
    if (td->pFieldTypeDesc->setText) {
        stripped = size <= int32_t(sizeof small) ? small : new char[size_t(size)];
        td->pFieldTypeDesc->setText(td, utf8, stripped, size);
        utf8 = stripped;
    }
    int32_t bytes = int32_t(strlen(utf8));
    // Cut to the capacity at a character.
    if (bytes > td->capacity) {
        int32_t at = 0;
        while (at < bytes) {
            int32_t k = TVTextCharLength(utf8 + at);
            if (at + (k > 0 ? k : 1) > td->capacity) break;
            at += k > 0 ? k : 1;
        }
        bytes = at;
    }
    // At most the maximum's characters.
    int32_t at = 0, n = 0;
    while (at < bytes && n < td->maxChars) {
        int32_t k = TVTextCharLength(utf8 + at);
        at += k > 0 ? k : 1;
        n++;
    }
    bytes = at;
    char* w = ui_text_writable(td);
    memcpy(w, utf8, size_t(bytes));
    w[bytes] = 0;
    ui_text_done(td);
    if (stripped && stripped != small) delete[] stripped;
    td->count = uint16_t(n);
    td->cursor = uint16_t(bytes);
    after_change(td);
    if (td->full && bytes > 0) ui_set_cursor(td, bytes);
}

int32_t ui_handle_key(TextData* td, int32_t key) {
    int32_t result = 1;
    switch (key) {
    case kUITextKeySpace:
        result = ui_insert(td, " ", 1) ? 1 : 2;
        break;
    case kUITextKeyClear: {
        int32_t length = UITextLength(td);
        if (td->count == 0 || (td->cursor == 0 && (td->insert || length == 0))) {
            GlueReportKeyHandled(kUITextKeyClear, 0);
            return 0;
        }
        bool before = td->insert || td->cursor >= length;
        result = ui_delete(td, before) ? 1 : 2;
        break;
    }
    case kUITextKeyClearAll:
        ui_clear(td);
        break;
    case kUITextKeyLeft:
        ui_cursor_back(td);
        break;
    case kUITextKeyRight:
        if (td->cursor >= UITextLength(td)) {
            if (!td->full) ui_insert(td, " ", 1);
        } else {
            ui_cursor_forward(td);
        }
        break;
    case kUITextKeyShift:
        td->shift = uint8_t((td->shift + 1) % 3);
        td->redraw = 1;
        break;
    default:
        return 0;
    }
    td->pFieldTypeDesc->changed(td);
    return result;
}
