// What the text-entry field's files share: the field record, the field type and input mode
// descriptors, and the operations on a locked record.
#pragma once

#include <cstdint>

#include "browser/engine/uitext/uitext.h"

struct TextData;

struct FieldTypeDesc {
    int32_t key;
    int32_t zero;
    uint16_t flagWord;
    // The mask the mode's flags are combined with (0: the mode is not allowed at the cursor).
    uint32_t (*allowedModes)(TextData* td, uint16_t modeFlags, int32_t mode);
    bool (*validateText)(TextData* td, const char* utf8);
    // -1 the field does not handle the event, 0 it goes on, 1 handled, 2 refused (*message).
    int32_t (*keyFilter)(TextData* td, const UITextEvent* event, int32_t* message);
    // The displayed text into out (at most size - 1 bytes and a NUL); its length and the cursor.
    int32_t (*displayText)(TextData* td, char* out, int32_t size, int32_t* cursor);
    // A text to set, with the type's own characters (literals) taken out, into out.
    int32_t (*setText)(TextData* td, const char* utf8, char* out, int32_t size);
    void (*changed)(TextData* td);
    bool (*describe)(TextData* td); // false: no mode name is shown
    void (*initialise)(TextData* td, const char* format);
    void (*release)(TextData* td);
};

struct InputModeDesc {
    uint32_t code; // four characters
    uint16_t flags;
    int16_t names[3];
    int16_t icons[3];
    // 0 not taken, 1 taken, 2 refused.
    int32_t (*key)(TextData* td, int32_t key);
    bool (*character)(TextData* td, uint32_t c);
    void (*third)(TextData* td);
    bool (*activate)(TextData* td);
    void (*deactivate)(TextData* td);
    void (*endComposition)(TextData* td, bool post);
    // The icon and names (count wanted) of the current shift state.
    int16_t (*describe)(TextData* td, const char** names, int32_t wanted);
    void (*eighth)(TextData* td);
    void (*ninth)(TextData* td);
};

// Mode flag bits.
enum : uint16_t {
    kModeReselect = 0x0001,
    kModeLetter = 0x0008,
    kModeNumericMask = 0x0018,
    kModeNumeric = 0x0010,
    kModeSymbol = 0x0020,
    kModePassword = 0x0100,
};
enum : int32_t {
    kModeAlpha = 0,
    kModeSymbols = 1,
    kModeNumericIndex = 2,
    kModeFourth = 3,
    kModeCount = 4
};

struct UITextFormatData {
    uint16_t zero;
    uint16_t literalOffset; // format length + 1: where the literals start in the handle
    GlueMID codes;          // one code a element, a 0, then the literal characters
    uint16_t singles;
    int16_t repeat; // of the last element: -1 for '*', 0 none
    int32_t lastCursor;
    int32_t uniform;
};
// Element codes.
enum : uint8_t {
    kCodeLiteral = 1,
    kCodeN = 2,
    kCodeLowerN = 3,
    kCodeA = 4,
    kCodeLowerA = 5,
    kCodeX = 6,
    kCodeLowerX = 7,
    kCodeM = 8,
    kCodeLowerM = 9,
};

struct TextData {
    GlueMID text;     // UTF-8 with its NUL
    int32_t capacity; // bytes - 1
    uint16_t cursor;  // byte offset
    uint16_t count;   // characters
    uint8_t active;
    uint8_t shift; // 0 off, 1 the next letter upper, 2 locked upper
    uint8_t insert;
    uint8_t full;
    uint8_t acceptable;
    uint8_t overwriteChosen;
    uint8_t redraw;
    uint8_t changed;
    uint8_t cyclePending;
    uint8_t cycle;
    int16_t display[2];
    int16_t maxChars;
    int16_t createMax;
    uint8_t emptyRule;
    uint8_t password;
    uint8_t flag8;
    uint32_t flags;
    const FieldTypeDesc* pFieldTypeDesc;
    union {
        UITextFormatData format;
        int32_t plainWord;
        uint8_t raw[48];
    } typeData;
    uint8_t numeric;
    int16_t mode;
    int16_t lastMode;
    struct {
        int32_t lastKey;
        uint32_t timer;
    } modeData;
    GlueMID formatString;
    GlueMID secondString;
};

extern const FieldTypeDesc kUITextFormatTypeDesc;
extern const FieldTypeDesc kUITextPlainTypeDesc;
extern const InputModeDesc kUITextModes[kModeCount];

// The text locked for a scope of a record's operation.
const char* ui_text(TextData* td);
char* ui_text_writable(TextData* td);
void ui_text_done(TextData* td);

// The text's length in bytes.
int32_t UITextLength(TextData* td);
// Characters at a byte offset, and the byte offset of a character index.
int32_t ui_char_index(TextData* td, int32_t byteOffset);
int32_t ui_byte_offset(TextData* td, int32_t charIndex);
uint32_t ui_char_at(TextData* td, int32_t byteOffset, int32_t* bytes);

// Editing (uitext_edit.cpp): insertion at the cursor (insert or overwrite), deletion of the
// character before or at the cursor, the cursor, clearing.
bool ui_insert(TextData* td, const char* utf8, int32_t bytes);
bool ui_delete(TextData* td, bool before);
void ui_set_cursor(TextData* td, int32_t byteOffset);
void ui_cursor_forward(TextData* td);
void ui_cursor_back(TextData* td);
void ui_clear(TextData* td);
void ui_replace_text(TextData* td, const char* utf8);
int32_t ui_handle_key(TextData* td, int32_t key);

// Modes (uimodes.cpp).
void ui_choose_mode(TextData* td, bool cycle, bool value, bool letter, bool symbol, uint32_t f);
bool ui_mode_allowed(TextData* td, int32_t mode);
void ui_recheck_mode(TextData* td);
void ui_after_insert_mode(TextData* td);
void ui_set_global_last_mode(int32_t mode);
int32_t ui_global_last_mode();
// The alpha mode's character lookup of a key: not part of this system (reported, nothing).
bool ui_key_chars(TextData* td, int32_t key, char* out);
