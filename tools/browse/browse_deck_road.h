// browse deck --engine-road: pages loaded on the engine's own road (browse_deck_road.cpp).
#pragma once

#include <string>

struct NqMID;

// The engine's go of ctx to url (absolute, with its fragment; a POST when body is given, of
// Content-Type type) through the network action glue and the request manager, watched as it
// goes (T go, T reply, T error; T deck when the page changed). false when the exchange stopped
// without an answer.
bool browse_deck_engine_go(NqMID* ctx, const std::string& url, const std::string* body,
                           const std::string* type);
// A go of ctx still pending after a step (a dialog's answer sent its request again) followed on
// the same road until it is over or asks again; false when the exchange stopped.
bool browse_deck_engine_follow(NqMID* ctx);
// Engine steps until the engine is idle (browse_deck.cpp).
void browse_deck_drain();
