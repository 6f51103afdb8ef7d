// The soft keys of a card: the window's soft-key map (a handle of 22 element descriptors, slot
// 1 the primary key, 0 an unbound slot), the draw list's soft-key table (a handle of an entry
// per slot, or 0) and the list handed to the application (TVSetSoftKeys).
#pragma once

#include <cstdint>

#include "browser/engine/framework/wbxml/wbxml.h"

struct BrowserEvent;
struct DrawList;
struct LayoutState;

// Entry flags: shown; the slot is free (unbound, not an element, or a do whose task is noop);
// the condition names a setting; a styled primary key may take the slot; the label is the
// default one.
enum : uint16_t {
    kSoftKeyVisible = 1 << 0,
    kSoftKeyFree = 1 << 1,
    kSoftKeyConfigCondition = 1 << 2,
    kSoftKeyStyledPrimary = 1 << 3,
    kSoftKeyDefaultLabel = 1 << 4,
};

struct UISoftKeyEntry {
    uint32_t label;     // tracked text handle, or 0
    uint32_t image;     // or 0
    uint32_t condition; // text of "validfor" or "validformmc", or 0
    uint16_t flags;
    uint16_t unused;
};

// The element's label as a new tracked handle: a do's "label", another element's "title", the
// text of its "type" (help, vnd.vd.send, delete), else "OK" (then *defaultedOut = 1 when
// withDefault is set).
uint32_t UISoftKeyLabel(WBXMLDoc* doc, WBXMLDesc element, int32_t withDefault,
                        int32_t* defaultedOut);
// Binds an element styled as a navigation key to a slot of the map: 1 when bound.
int32_t UISoftKeyBindCss(WBXMLDesc element, LayoutState* state, uint32_t* table, uint32_t map);
// Which slots 2-21 are shown for the focused element's "activate" names: their number plus one.
int32_t UISoftKeysFilter(uint32_t* table, DrawList* list, WBXMLDoc* doc);
// The focus's entry for soft-key position `key` (1 the select key, 2 the second key): its label
// (DrawListFocusLabel of position key - 1) as a new handle, and with withIcon the
// built-in icon of DrawListSoftKeyLabel (506-509) as a new handle. 1 when either exists (an
// empty label counts: it holds the position).
int32_t UISoftKeyFocusEntry(DrawList* list, WBXMLDoc* doc, int32_t key, uint32_t* labelOut,
                            uint32_t* imageOut, int32_t withIcon);
// Builds and installs the application's soft keys from the list's soft-key table (the window's
// map is given for the caller's record); event is the event that asked for them (null after a
// show); notSymbolTable: the top window is not the symbol table.
void UISoftKeysAssign(uint32_t map, DrawList* list, WBXMLDoc* doc, const BrowserEvent* event,
                      int32_t notSymbolTable);
// Runs soft-key slot `slot` of the top card: the link when given, else the bound element's go
// task (its "href", else its "onpick"). 1 when it was acted on: a task started, an input that
// fails its check focused (message 5140), or a "device:address?NAME" / "device:picker?NAME"
// target whose input exists handed to the picker hook (the input's index as decimal text; a
// name that no input has hands the picker nothing). 0 for a slot without an entry or a task.
int32_t UISoftKeyExecute(int32_t slot, WBXMLDesc link, int32_t activate);
// What the picker hook was handed (kind 1 the address picker, 2 the picker), for browse and tests.
using UISoftKeyPickerListener = void (*)(int32_t kind, const char* indexText);
void UISetPickerListener(UISoftKeyPickerListener listener);
