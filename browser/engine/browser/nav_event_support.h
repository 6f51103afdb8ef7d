// What the engine's event handlers share: the handler's target and result, URL texts copied
// into handles, the bits of a context the handlers set, and the engine-busy test.
#pragma once

#include <cstdint>

#include "browser/engine/browser/browser.h"

struct NqMID;

NqMID* nav_url_from_text(uint32_t code); // a handle holding a copy of the text, or null
NqMID* nav_url_from_cstr(const char* text);
// Starts task on ctx (resynchronised first) and drops the caller's URL and post data.
void nav_task(NqMID* ctx, int32_t task, NqMID* url, NqMID* postData);
void nav_set_reload(NqMID* ctx, bool on);
void nav_set_restart_mark(NqMID* ctx);
void nav_set_user_navigation(NqMID* ctx);
uint16_t nav_interaction_flags(NqMID* ctx);
bool nav_holds_document(NqMID* ctx);
bool nav_engine_page(NqMID* ctx);
bool nav_engine_busy(); // a child, an open dialog, or a busy current context
// Aborts the pending navigation of the current context and of every loading child, and stops
// the display's pending loads.
void nav_stop_all_loads();
