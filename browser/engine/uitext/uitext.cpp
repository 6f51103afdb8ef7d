// The engine's text-entry field: creation and destruction, the record locked for each
// operation, event handling (the type's key filter, the mode's key and character operations,
// the generic keys) and the accessors.
#include <cstring>

#include "browser/engine/uitext/uitext_internal.h"
#include "browser/framework/text/nq_text.h"

namespace {

const FieldTypeDesc* const kTypes[] = {&kUITextFormatTypeDesc, &kUITextPlainTypeDesc};

// The record of a field, locked for a scope.
class Locked {
  public:
    explicit Locked(GlueMID field)
        : fField(field), fTD(field ? static_cast<TextData*>(GlueMemLock(field)) : nullptr) {}
    ~Locked() {
        if (fTD) GlueMemUnlock(fField);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    TextData* operator->() const { return fTD; }
    TextData* get() const { return fTD; }
    explicit operator bool() const { return fTD != nullptr; }

  private:
    GlueMID fField;
    TextData* fTD;
};

GlueMID copy_string(const char* s) {
    if (!s) return nullptr;
    int32_t n = int32_t(strlen(s)) + 1;
    GlueMID mid = GlueMemAlloc(n, 0);
    if (!mid) return nullptr;
    memcpy(GlueMemLock(mid), s, size_t(n));
    GlueMemUnlock(mid);
    return mid;
}

} // namespace

// --- the text buffer ---------------------------------------------------------------------------

const char* ui_text(TextData* td) {
    return static_cast<const char*>(GlueMemLock(td->text));
}
char* ui_text_writable(TextData* td) {
    return static_cast<char*>(GlueMemLock(td->text));
}
void ui_text_done(TextData* td) {
    GlueMemUnlock(td->text);
}

int32_t ui_char_index(TextData* td, int32_t byteOffset) {
    const char* t = ui_text(td);
    int32_t n = 0;
    for (int32_t at = 0; at < byteOffset && t[at];) {
        int32_t k = TVTextCharLength(t + at);
        at += k > 0 ? k : 1;
        n++;
    }
    ui_text_done(td);
    return n;
}

int32_t ui_byte_offset(TextData* td, int32_t charIndex) {
    const char* t = ui_text(td);
    int32_t at = 0;
    for (int32_t i = 0; i < charIndex && t[at]; i++) {
        int32_t k = TVTextCharLength(t + at);
        at += k > 0 ? k : 1;
    }
    ui_text_done(td);
    return at;
}

uint32_t ui_char_at(TextData* td, int32_t byteOffset, int32_t* bytes) {
    const char* t = ui_text(td);
    const char* p = t + byteOffset;
    int32_t k = TVTextCharLength(p);
    NqUnichar c = 0;
    if (k > 0) {
        const char* cursor = p;
        c = NqUTF8ToUnichar(&cursor);
    }
    ui_text_done(td);
    if (bytes) *bytes = k;
    return uint32_t(c);
}

// --- creation ----------------------------------------------------------------------------------

GlueMID UITextCreate(uint32_t flags, int32_t typeKey, const char* format, const char* second,
                     int16_t display0, int16_t display1, int32_t maxChars) {
    GlueMID field = GlueMemAlloc(int32_t(sizeof(TextData)), 0);
    if (!field) return nullptr;
    GlueMID text = GlueMemAlloc(32, 0);
    if (!text) {
        GlueMemFree(field);
        return nullptr;
    }
    {
        Locked td(field);
        memset(td.get(), 0, sizeof(TextData));
        td->text = text;
        static_cast<char*>(GlueMemLock(text))[0] = 0;
        GlueMemUnlock(text);
        td->capacity = 31;
        uint32_t max = uint32_t(maxChars);
        td->maxChars = int16_t(max > uint32_t(kUITextMaxChars) ? kUITextMaxChars : max);
        td->createMax = td->maxChars;
        td->emptyRule = (flags & kUITextEmptyRule) ? ((flags & kUITextEmptyRule2) ? 2 : 1) : 0;
        td->password = (flags & kUITextPassword) ? 1 : 0;
        td->flag8 = (flags & kUITextFlag8) ? 1 : 0;
        td->flags = flags;
        td->display[0] = display0;
        td->display[1] = display1;
        td->insert = 1;
        td->active = 1;
        td->mode = -1;
        td->lastMode = -1;
        td->pFieldTypeDesc = kTypes[0];
        for (const FieldTypeDesc* t : kTypes)
            if (t->key == typeKey) td->pFieldTypeDesc = t;
        if (!format) format = "*M";
        td->formatString = copy_string(format);
        td->secondString = copy_string(second);
        td->pFieldTypeDesc->initialise(td.get(), format);
        int32_t last = ui_global_last_mode();
        td->lastMode = int16_t(last >= 0 && (kUITextModes[last].flags & kModeLetter) ? last : 0);
        ui_choose_mode(td.get(), false, false, true, false, flags);
        td->pFieldTypeDesc->changed(td.get());
    }
    return field;
}

GlueMID UITextCreateGeneric(int16_t display0, int16_t display1, int32_t maxChars) {
    return UITextCreate(0, kUITextFormatType, "*M", "Generic", display0, display1, maxChars);
}

void UITextDestroy(GlueMID field) {
    if (!field) return;
    {
        Locked td(field);
        if (td->mode >= 0) kUITextModes[td->mode].deactivate(td.get());
        td->pFieldTypeDesc->release(td.get());
        GlueMemFree(td->text);
        GlueMemFree(td->formatString);
        GlueMemFree(td->secondString);
    }
    GlueMemFree(field);
}

// --- events ------------------------------------------------------------------------------------

int32_t UITextHandleEvent(GlueMID field, const UITextEvent* event) {
    Locked td(field);
    if (!td || !event) return 0;
    if (!td->active && event->kind != kUITextFilterEvent) return 0;
    int32_t message = kUITextMsgRefused;
    int32_t filtered = td->pFieldTypeDesc->keyFilter
                           ? td->pFieldTypeDesc->keyFilter(td.get(), event, &message)
                           : 0;
    if (filtered == -1) return 0;
    if (filtered == 2) {
        GluePostEvent(kUITextPostMessage, message, 0);
        return 2;
    }
    if (filtered == 1) return 1;
    if (!td->active) return 0;
    if (event->kind == kUITextKeyEvent) {
        if (event->value == kUITextKeyEndCycle) return 1;
        int32_t taken = td->mode >= 0 ? kUITextModes[td->mode].key(td.get(), event->value) : 0;
        if (taken) return taken;
        return ui_handle_key(td.get(), event->value);
    }
    if (event->kind == kUITextCharEvent) {
        uint32_t c = uint32_t(event->value);
        if (td->mode >= 0 && kUITextModes[td->mode].character(td.get(), c)) return 1;
        char utf8[4];
        int32_t n = c < 0x110000 ? NqUnicharToUTF8(NqUnichar(c), utf8) : 0;
        if (n != 1) UITextAssertPrint("numBytes == 1", __LINE__);
        if (n <= 0) return 2;
        return ui_insert(td.get(), utf8, n) ? 1 : 2;
    }
    return 0;
}

int32_t UITextClearDisposition(GlueMID field, int32_t key) {
    Locked td(field);
    if (!td) return -1;
    if (key == kUITextKeyClear) {
        if (td->count == 0) return 0;
        int32_t length = UITextLength(td.get());
        return td->cursor > 0 || (!td->insert && td->cursor < length) ? 1 : 0;
    }
    if (key == kUITextKeyClearAll) return td->count == 0 ? 0 : 1;
    return -1;
}

bool UITextInsertString(GlueMID field, const char* utf8, bool leadingSpace) {
    Locked td(field);
    if (!td || !utf8) return false;
    bool valid = td->pFieldTypeDesc->validateText(td.get(), utf8);
    if (!valid) UITextAssertPrint("td->pFieldTypeDesc->typeValidateText", __LINE__);
    if (!valid) return false;
    if (leadingSpace && td->count > 0 && !ui_insert(td.get(), " ", 1)) return false;
    for (const char* p = utf8; *p;) {
        int32_t k = TVTextCharLength(p);
        if (k <= 0) break;
        if (!ui_insert(td.get(), p, k)) return false;
        p += k;
    }
    return true;
}

void UITextSetText(GlueMID field, const char* utf8) {
    Locked td(field);
    if (td) ui_replace_text(td.get(), utf8 ? utf8 : "");
}

bool UITextSetTextValidated(GlueMID field, const char* utf8) {
    Locked td(field);
    if (!td) return false;
    if (!utf8) utf8 = "";
    if (!td->pFieldTypeDesc->validateText(td.get(), utf8)) {
        if (td->count > 0) GluePostEvent(kUITextPostKey, kUITextKeyClearAll, 0);
        return false;
    }
    ui_replace_text(td.get(), utf8);
    return true;
}

// --- accessors ---------------------------------------------------------------------------------

int32_t UITextGetText(GlueMID field, char* out, int32_t size) {
    Locked td(field);
    if (!td) return 0;
    const char* t = ui_text(td.get());
    int32_t n = int32_t(strlen(t));
    if (out && size > 0) {
        int32_t k = n < size - 1 ? n : size - 1;
        memcpy(out, t, size_t(k));
        out[k] = 0;
    }
    ui_text_done(td.get());
    return n;
}

int32_t UITextGetDisplayText(GlueMID field, char* out, int32_t size, int32_t* cursor) {
    Locked td(field);
    if (!td || !out || size <= 0) return 0;
    return td->pFieldTypeDesc->displayText(td.get(), out, size, cursor);
}

int32_t UITextGetCursor(GlueMID field) {
    Locked td(field);
    return td ? td->cursor : 0;
}
void UITextSetCursor(GlueMID field, int32_t byteOffset) {
    Locked td(field);
    if (td) ui_set_cursor(td.get(), byteOffset);
}
int32_t UITextGetCount(GlueMID field) {
    Locked td(field);
    return td ? td->count : 0;
}
int32_t UITextGetMaxChars(GlueMID field) {
    Locked td(field);
    return td ? td->maxChars : 0;
}
int32_t UITextGetShift(GlueMID field) {
    Locked td(field);
    return td ? td->shift : 0;
}
int32_t UITextGetMode(GlueMID field) {
    Locked td(field);
    return td ? td->mode : -1;
}
uint32_t UITextGetModeCode(GlueMID field) {
    Locked td(field);
    return td && td->mode >= 0 ? kUITextModes[td->mode].code : 0;
}
bool UITextIsFull(GlueMID field) {
    Locked td(field);
    return td && td->full;
}
bool UITextIsAcceptable(GlueMID field) {
    Locked td(field);
    return td && td->acceptable;
}
bool UITextIsInsert(GlueMID field) {
    Locked td(field);
    return td && td->insert;
}
bool UITextIsActive(GlueMID field) {
    Locked td(field);
    return td && td->active;
}
void UITextSetActive(GlueMID field, bool on) {
    Locked td(field);
    if (td) td->active = on ? 1 : 0;
}
bool UITextNeedsRedraw(GlueMID field, bool clear) {
    Locked td(field);
    if (!td) return false;
    bool r = td->redraw;
    if (clear) td->redraw = 0;
    return r;
}
void UITextSetDisplay(GlueMID field, int16_t display0, int16_t display1) {
    Locked td(field);
    if (!td) return;
    if (td->display[0] != display0 || td->display[1] != display1) td->redraw = 1;
    td->display[0] = display0;
    td->display[1] = display1;
}
