// What the browser application uses of glue parts built elsewhere: the view messages other
// applications show in the browser (tv_viewmsg.cpp), the bookmarks' hot keys and the browser menu (tv_hotkeys.cpp), the history list's commit, and the glue
// state's relayout flag (tv_binding.cpp).
#pragma once

#include <cstdint>

class NqEvent;
class NqRefCnt;
class TVViewMessage;

// A view message made from a service request (owned by the application) and its display.
TVViewMessage* TVViewMessageCreate(NqEvent* request);
void TVViewMessageShow(TVViewMessage* message);
// Opens the bookmark of a hot key (index 0 to 9): true when one opened.
bool TVOpenHotKeyBookmark(int32_t index);
// The browser menu of the browser application (one reference, the caller's), and its
// "Bookmarks" run after a long digit that opened nothing while the bookmarks' root holds items.
NqRefCnt* TVCreateBrowserMenu();
void TVBrowserMenuBookmarksAfterHotKey(NqRefCnt* menu);
void TVHistoryCommit();
// Whether a text-size change arrived while no browser application ran; clears it.
bool TVTakeRelayoutPending();
// What runs after every engine step (the engine's pinned handles go).
void TVAfterEngineStep();
