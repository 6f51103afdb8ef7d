// Selection of a card's text, copy to the device clipboard, paste into an inline text entry and
// find in page, on the draw list's clip record (drawlist.h). The device clipboard of this
// system takes nothing (its maximum is 0), so a selection is refused and the clipboard stays
// empty. Offsets are byte offsets into UTF-8 text; "" and " " count as no text.
#pragma once

#include <cstdint>

#include "browser/engine/fugu/drawlist.h"

struct BrowserEvent;

void ClipStateInit(DrawList* list);
void ClipStateRelease(DrawList* list); // the search text
// Engine events: 13 menu commands (16 begin, 17 mark the start, 18 copy, 19 end, 32 paste,
// 20-31 taken), 118 find (the code a text handle, released), keys while selecting or found.
bool ClipHandleEvent(DrawList* list, const BrowserEvent* event);
bool ClipBegin(DrawList* list, int32_t onlyCheck);
void ClipMarkStart(DrawList* list);
void ClipCopy(DrawList* list);
void ClipEnd(DrawList* list);
void ClipPaste(DrawList* list);
void ClipSetSelection(DrawList* list, int32_t index, int32_t offset, int32_t length);
// The selected text into buffer (none: measured): its length plus one.
int32_t ClipCopyText(DrawList* list, char* buffer);
// Moves the selection's end by one character (forward or back); refused (the end kept, key 48
// reported) when the selection would pass the clipboard's maximum.
bool ClipExtend(DrawList* list, int32_t forward);
// Searches the list's text drawables for text (null or "": the last search again): single-byte
// characters without case, multi-byte ones exactly; a continued search starts a character past
// the selection and wraps once. True when a match is selected.
bool FindText(DrawList* list, const char* text, int32_t cont, int32_t forward);
// Whether the point at a drawable (-1: none, y 0) is outside the view, with its y in the page
// and the scroll that brings its line into view (negative: up). A match found and a moved
// selection end are scrolled into view by it, within the page.
// The point's line is the line of its text run that holds the offset (text_lines.h).
bool ClipPointOffscreen(DrawList* list, int32_t index, int32_t offset, int16_t* y,
                        int16_t* distance);
// The selected byte range of a drawable for the painter: all of a drawable between the ends,
// from the first end's offset to the text's end and from 0 through the last end's character,
// both in a drawable holding both ends; -1 and -1 when it holds none of the selection.
void ClipLineSpan(DrawList* list, int32_t index, int32_t* from, int32_t* to);
// Paste goes into the inline text entry with the focus (FuguGetActiveTextEntry of
// browser/engine/uitext/uitext_glue.h): none in this system, so it does nothing.
