// The interface manager's event routing: what the engine's dispatcher offers it first.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wbxml/wbxml.h"

struct BrowserEvent;

// 1 handled, 0 not handled (the user agent's turn), -1 handled with the key reported as not
// consumed (the menu key while a context is modal). Types 7 and 8 reset the layout state. With
// windows: image arrivals (53) and context changes (54) go to card display; text edits, view
// resizes and deferred redisplays (103, 46, 104, 100) to the layout's event hook; then the
// clipboard sees a card's events; keys 212-222 with a non-negative code are seen by the hook
// and left to the user agent; a repaint (3) invalidates the stack; the popup on top chooses
// with 212/244/181 and takes 213; keys, characters and type 14 go to the hook; the menu key
// (235, select on the title line, 110); a chosen soft-key slot (4); a digit character comes
// back as its key; keys 212-222 with a negative code and 244 take the default handling; digits
// select the focused link once the focused form's inputs pass their check; 210/211 and
// 226/227 are taken; 224 closes a popup (posts 229 on a card); 229 closes a popup. After a
// handled key the top window's soft keys are given again.
int32_t UIEventDispatch(const BrowserEvent* event);
// The default key handling of the top card: 1 handled. 212 follows the focused link in view
// (or chooses in the popup), 213 opens the soft-key menu when more than two soft keys show.
int32_t UIEventKey(int32_t key, int32_t fresh);
// The soft key chosen by number n (1 the primary key, then the shown keys of slots 2-21).
int32_t UIActivateSoftKey(int32_t fromMenu, int32_t n, WBXMLDesc link, int32_t activate);
// The answer for an event that neither the manager nor the user agent handled.
int32_t UIEventLastChance(const BrowserEvent* event);
// The repaint request (uictx_redrawPending) and its flush (the stack painted when it is set).
void UIEventRequestRedraw();
void UIEventFlushRedraw();
// Posts the repaint event (3), which comes back as a repaint.
void UIPostRepaint();
void UIPostRepaintPublic();
// The top window's soft keys given to the application again.
void UICardRefreshSoftKeys();
uint32_t UIGetTopSoftKeyMap(); // 0 without windows
// The first text input of the focused drawable's form (or of no form) that fails its check
// (required and empty): its index, else -1. UIFocusInput focuses it, scrolls it into view and
// posts message 5140.
int32_t UIFindInvalidInput();
void UIFocusInput(int32_t index);
// A picker's answer: the text of the input at the decimal index. 1 when there is a window.
int32_t UISetInputText(const char* indexText, const char* value);
// -1 not applicable, 0 the engine would not act on the key now, 1 it would (the menu key).
int32_t UIKeyCommandState(int32_t key);
int32_t UISpecialContextOnTop();
int32_t UITextEntryKeyState();
// 1 when the soft-key menu was opened or the key taken by the popup on top.
int32_t UIOpenSoftKeyMenu();
// What the dispatch answered for each event (browse and the tests).
using UIEventObserver = void (*)(const BrowserEvent* event, int32_t result);
void UISetEventObserver(UIEventObserver observer);

// The engine core's entry (wm_entry.cpp): a host that drives the engine's queues without the
// interface manager (the step loop's own tests) answers the events itself; null: the manager.
using WmEventOverride = int32_t (*)(const BrowserEvent* event);
void WmSetEventOverride(WmEventOverride handler);
