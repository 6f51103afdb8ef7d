// Inline soft-key groups: a key group drawable stands before the drawables of an inline soft key
// (a `do` laid out in the text) and covers them: they lose their own focus and are focused,
// painted and activated through the group, whose box is the union of theirs. A focus span is an
// inline box in the list's focus colour opened with a group, closed when the group closes.
#pragma once

#include <cstdint>

struct DrawList;
struct Drawable;
struct LayoutState;

// The data of a key group drawable: the count of drawables after it that it covers, its action
// element, a word cleared when the group moves, whether it covers several pieces that are not
// all text, and its focus colour (0xRRGGBB).
struct KeyGroupData {
    uint16_t count;
    uint16_t zero;
    uint32_t action;
    uint16_t several;
    uint16_t pad;
    uint32_t focusColour;
};
static_assert(sizeof(KeyGroupData) == 16);

// Drawing flags of key groups and the drawables they cover.
enum : uint16_t { kDrawKeyCovered = 1 << 13, kDrawKeyEmpty = 1 << 15 };

// The data of a key group drawable (null for other kinds).
KeyGroupData* DrawableKeyGroup(Drawable* d);
// Adds an empty key group for `element` at the state's place: its colour the element's own
// focus colour (its ":focus" colour), else the page's link colour when the page sets one, else
// the state's text colour (the state's kStyleColourSet raised for the first two); appended to
// the list (freed at once without one). Its width (0).
int16_t LayoutAddKey(DrawList* list, LayoutState* state, uint32_t element);
// Adds a focus span (an inline box in the focus colour of the list's frame style) and a key group
// for `element` after it. The span's index or -1.
int32_t LayoutAddFocusSpan(uint32_t element, DrawList* list, LayoutState* state, int32_t lineGroup);
// Closes the key group at keyIndex over the `count` drawables after it (see the header comment);
// a group over nothing with a size stays unfocusable and empty at the state's place.
void KeyGroupClose(DrawList* list, LayoutState* state, int32_t keyIndex, int32_t count);
// Closes the last key group of the list over the drawables after it and ends a focus span
// opened before it; the group's action element, or 0 when the list has no open group past its
// first drawable.
uint32_t LayoutCloseKeyGroup(DrawList* list, LayoutState* state);
