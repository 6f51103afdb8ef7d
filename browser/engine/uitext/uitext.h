// The browser engine's own text-entry fields: a field record in an engine memory handle holding
// UTF-8 text, a cursor (a byte offset), limits, a shift state, the field type (the WML format
// mask or plain text) and the current input mode, with key and character handling, input-mode
// selection and the text-cycle state of multi-tap entry. Every operation locks the handle for
// its work. The engine's multi-tap character tables are not part of this system: its modes
// compose no characters.
#pragma once

#include <cstdint>

#include "browser/engine/uitext/uitext_glue.h"

// Creation flags.
enum : uint32_t {
    kUITextPassword = 0x0001,
    kUITextEmptyRule = 0x0002, // an empty field has a rule (with 0x80: rule 2, else 1)
    kUITextEmptyRule2 = 0x0080,
    kUITextFlag8 = 0x0100,
    kUITextNoAutoCaps = 0x0040,
    kUITextCapsAnywhere = 0x0800,
    kUITextCapsAfterSpace = 0x1000,
    kUITextURL = 0x2000,
};
// Field type keys.
enum : int32_t { kUITextFormatType = 0, kUITextPlainType = 1 };
// Event kinds and the keys the fields know.
enum : int32_t { kUITextKeyEvent = 1, kUITextCharEvent = 2, kUITextFilterEvent = 14 };
enum : int32_t {
    kUITextKeySpace = 32,
    kUITextKeyEndCycle = 192,
    kUITextKeySelect = 213,
    kUITextKeyClear = 224,
    kUITextKeyClearAll = 231,
    kUITextKeyLeft = 232,
    kUITextKeyRight = 233,
    kUITextKeyShift = 236,
};
// Engine events posted: 1 key, 2 character, 117 message (numbers below).
enum : int32_t { kUITextPostKey = 1, kUITextPostChar = 2, kUITextPostMessage = 117 };
enum : int32_t {
    kUITextMsgRefused = 5140,
    kUITextMsgDigitsOnly = 5143,
    kUITextMsgNoDigits = 5144,
    kUITextMsgDeleteAtEnd = 5145,
};
constexpr int32_t kUITextMaxChars = 1024;

struct UITextEvent {
    int32_t kind;
    int32_t value;
};

// Nil when the record or its text cannot be had.
GlueMID UITextCreate(uint32_t flags, int32_t typeKey, const char* format, const char* second,
                     int16_t display0, int16_t display1, int32_t maxChars);
GlueMID UITextCreateGeneric(int16_t display0, int16_t display1, int32_t maxChars);
void UITextDestroy(GlueMID field);

// 0 not handled, 1 handled, 2 refused.
int32_t UITextHandleEvent(GlueMID field, const UITextEvent* event);
// For 224 whether the field can delete a character (1/0), for 231 0 when empty, else -1.
int32_t UITextClearDisposition(GlueMID field, int32_t key);
bool UITextInsertString(GlueMID field, const char* utf8, bool leadingSpace);
void UITextSetText(GlueMID field, const char* utf8);
bool UITextSetTextValidated(GlueMID field, const char* utf8);
// The selectable modes: their count, and per mode its flags, icon and name (any array nil).
void UITextListModes(GlueMID field, int32_t* count, int32_t max, uint16_t* flags, int16_t* icons,
                     const char** names);
bool UITextSelectMode(GlueMID field, const char* name);
void UITextSelectDefaultMode(GlueMID field);

// Accessors.
int32_t UITextGetText(GlueMID field, char* out, int32_t size); // bytes (out nil: the length)
// The displayed text (literals interleaved, password masking) and the cursor's place in it.
int32_t UITextGetDisplayText(GlueMID field, char* out, int32_t size, int32_t* cursor);
int32_t UITextGetCursor(GlueMID field);
void UITextSetCursor(GlueMID field, int32_t byteOffset);
int32_t UITextGetCount(GlueMID field);
int32_t UITextGetMaxChars(GlueMID field);
int32_t UITextGetShift(GlueMID field);
int32_t UITextGetMode(GlueMID field);      // -1 none
uint32_t UITextGetModeCode(GlueMID field); // the mode's four-character code, 0 for none
bool UITextIsFull(GlueMID field);
bool UITextIsAcceptable(GlueMID field);
bool UITextIsInsert(GlueMID field);
bool UITextIsActive(GlueMID field);
void UITextSetActive(GlueMID field, bool on);
bool UITextNeedsRedraw(GlueMID field, bool clear);
void UITextSetDisplay(GlueMID field, int16_t display0, int16_t display1);
// The last mode used in any field (a letter mode), -1 none; reset for a fresh start.
int32_t UITextGetGlobalLastMode();
void UITextResetGlobals();
// The text input timer (the engine timer table's function 9), its argument the field whose text
// cycle started it: the pending composition ends and engine key 192 is posted; a field without
// one is left alone.
void UITextEntryTimer(uint32_t argument);

// Utilities of the module: a list of pointers in a memory handle, a gap opened in a handle, a
// console print and the assertion printer.
struct MemList {
    int32_t count;
    int32_t step;
    int32_t capacity;
    GlueMID mid;
};
void MemListInit(MemList* list, int32_t step);
bool MemListAppend(MemList* list, void* item);
void* MemListPop(MemList* list);
bool MemListIsEmpty(const MemList* list);
int32_t MemListGetCount(const MemList* list);
void* MemListGetItem(const MemList* list, int32_t index);
bool MemListAddUnique(MemList* list, void* item);
bool MemInsertGap(GlueMID mid, int32_t offset, int32_t count);
void UITextConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void UITextAssertPrint(const char* text, int32_t line);
