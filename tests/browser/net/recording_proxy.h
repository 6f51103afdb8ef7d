// A proxy for the tests of groups, selection and push: it answers every request as usable,
// keeps a state the test sets, and logs the calls it is given ("start", "end", "cancel",
// "failed CODE", "push ID CODE" for a push acknowledgement; ';' after each). Made with one
// reference; released like any proxy.
#pragma once

#include <cstdint>

struct NqNetProxyInstance;

NqNetProxyInstance* recording_proxy_new(int32_t logical);
// Sets the state and tells the groups that hold it, as a real member's change does.
void recording_proxy_set_state(NqNetProxyInstance* proxy, int32_t state);
const char* recording_proxy_log(NqNetProxyInstance* proxy);
void recording_proxy_clear_log(NqNetProxyInstance* proxy);
// How often its stored challenge was dropped (a challenge of none set).
int32_t recording_proxy_challenges_cleared(NqNetProxyInstance* proxy);
