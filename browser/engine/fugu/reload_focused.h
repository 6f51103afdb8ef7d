// Loading the focused picture again (the user's "reload image"): the picture of the focused
// drawable, of the link highlight over it, or of the soft-key group covering it, is fetched anew
// past the cache and marked as loading; the page is laid out again when it arrives. A focused
// object played by a plug-in is loaded again through its record (ObjectReload).
#pragma once

#include <cstdint>

struct DrawList;
struct WBXMLDoc;

// 1 when a fetch of the focused picture or object started (the drawable then shows as loading), 2 when the
// picture came back at once (a host's picture source), 0 when the focus holds no picture with a
// source (no focus, text, a built-in icon) or the fetch was refused.
// window: the card window's layout record (its settings decide nothing here: a reload is asked
// for).
int32_t DrawListReloadFocused(DrawList* list, WBXMLDoc* doc, uint32_t window);
// The index of the picture (or, with objects set, the picture or object) the focus at `index`
// stands for: the drawable itself, the first among the pieces a link highlight covers (before
// it) or a key group covers (after it); -1 none.
int32_t DrawListPictureOfFocus(DrawList* list, int32_t index, bool objects);

// Pictures that arrived after the layout attached to their waiting boxes: each picture box still
// loading whose picture is now there takes it (decoded at the box's size, the loading icon
// gone; a picture that does not decode marks the box broken) and, when it is in view and the
// focus is not an input being edited or an open list, is invalidated. Nothing while the
// interface manager is laying out, and the walk stops once engine memory runs low (the page
// is laid out again with the rest later). Answers whether engine memory is low.
int32_t DrawListRefreshImages(DrawList* list, WBXMLDoc* doc, uint32_t window);
