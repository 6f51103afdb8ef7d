// What the browser application uses of glue parts built elsewhere: the view messages other
// applications show in the browser, the bookmarks' hot keys, the history list's commit and the
// engine's push dispatch
// (tv_app_standin.cpp gives each its least form until it lands), and the glue state's
// relayout flag (tv_binding.cpp).
#pragma once

#include <cstdint>

class NqEvent;

// A view message made from a service request (owned by the application) and its display.
NqEvent* TVViewMessageCreate(NqEvent* request);
void TVViewMessageShow(NqEvent* message);
// Opens the bookmark of a hot key (index 0 to 9): true when one opened.
bool TVOpenHotKeyBookmark(int32_t index);
void TVHistoryCommit();
// Whether a text-size change arrived while no browser application ran; clears it.
bool TVTakeRelayoutPending();
// What runs after every engine step (the engine's pinned handles go).
void TVAfterEngineStep();
// The engine's dispatch of pushed WML content (takes the source address reference): 0 taken,
// else the engine's failure status. The stand-in answers what a test set (0 by default).
struct NqMID;
using MimeHeaderList = NqMID;
int32_t PushAppDispatchWml(MimeHeaderList* headers, NqMID* content, NqMID* source);
void tv_app_standin_set_push_answer(int32_t status);
