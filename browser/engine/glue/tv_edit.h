// The text input fields of forms: the engine describes a field in a TVInputDesc and the glue
// edits it in a suite text edit view, a hidden child of the page view placed over the field
// while the user edits (tv_edit.cpp).
#pragma once

#include <cstdint>

class NqTextEditView;
class TVPageView;
struct NqMID;

struct TVInputDesc {
    int32_t password;       // nonzero: masked
    int16_t maxLength;      // characters; negative: 1024
    int16_t width;          // pixels
    int16_t preferredWidth; // > 0: the width is the smaller of the two
    int16_t height;         // >= 1: fixed height, at most the layer's
    int16_t rows;           // > 0 (no height): visible lines, as many as fit
    int16_t columns;        // >= 1: the lines follow from the columns and the width
    uint16_t flags;         // kInput* below
    uint32_t attributes;    // kInputReadOnly
    int32_t kind;           // 1: a numeric field
    NqMID* format;          // the format mask; none or empty: "*M"
    NqMID* value;           // the initial text, or none
    NqMID* name;            // the field's name (autofill), or none
    int32_t alignment;      // 0 left, 1 centre, 2 right
    int32_t textSize;       // the style's text size, 0 the view's own
    uint32_t color;         // 0xRRGGBB
};
enum : uint16_t {
    kInputNoAutofill = 0x1,
    kInputUpperMask = 0x2,
    kInputModeSymbols = 0x4,
    kInputModeHiragana = 0x8,
    kInputModeHankaku = 0x10,
    kInputModeNumeric = 0x20,
    kInputModeAlphabet = 0x40,
    kInputNoFormat = 0x80,
    kInputModeKatakana = 0x200,
    kInputModePinyin = 0x400,
    kInputModeBopomofo = 0x800,
    kInputModeStrokes = 0x1000,
    kInputWwwInput = 0x2000,
};
enum : uint32_t { kInputReadOnly = 0x4 };
constexpr int32_t kInputDefaultMaxLength = 1024;
extern const char kInputAutofillStore[]; // "te_browser"

// A new edit view for the field, hidden, the page view's last child: its size in *width and
// *height (pixels). Null without a page view or a description.
NqTextEditView* TVEditCreate(TVPageView* page, const TVInputDesc* desc, int16_t* width,
                             int16_t* height);
void TVEditShowAt(NqTextEditView* view, int32_t x, int32_t y, bool keepFocus);
void TVEditHide(NqTextEditView* view);
void TVEditDestroy(NqTextEditView* view);
NqMID* TVEditGetText(NqTextEditView* view);            // a new handle: UTF-8 and a NUL
void TVEditSetText(NqTextEditView* view, NqMID* text); // the handle is released
bool TVEditInsertText(NqTextEditView* view, const char* text);
// One character typed into the field as the suite's unicode event: true when the view's text
// inputer took it (only while the field is being edited).
bool TVEditTypeCharacter(NqTextEditView* view, uint32_t character);
bool TVEditIsPassword(NqTextEditView* view);
bool TVEditIsEditing(NqTextEditView* view);
bool TVEditCanLeave(NqTextEditView* view); // true without a view
void TVEditGetMetrics(NqTextEditView* view, int32_t* baseline, int32_t* lineHeight);
