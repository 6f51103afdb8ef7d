// The interface manager's event routing: what the engine's dispatcher offers it first.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wbxml/wbxml.h"

struct BrowserEvent;

// 1 handled, 0 not handled (the user agent's turn). Keys 212-222 with a negative code (given
// back by the user agent) choose the top card's soft keys: 212 the first (or the focused link
// in view), 213 the second, 214 on the further shown ones; a number beyond the shown keys
// chooses none. Type 4 runs the slot given; 210/211, 226/227 are taken; 224 closes a popup or
// goes back (229) on a card; a digit character comes back as its key. After a handled key the
// top window's soft keys are given again.
int32_t UIEventDispatch(const BrowserEvent* event);
// The default key handling of the top card: 1 handled.
int32_t UIEventKey(int32_t key, int32_t fresh);
// The soft key chosen by number n (1 the primary key, then the shown keys of slots 2-21).
int32_t UIActivateSoftKey(int32_t fromMenu, int32_t n, WBXMLDesc link, int32_t activate);
// The answer for an event that neither the manager nor the user agent handled.
int32_t UIEventLastChance(const BrowserEvent* event);
