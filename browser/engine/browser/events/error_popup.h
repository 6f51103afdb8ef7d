// Network error popups: a built-in deck shown in a sub-context above the page, with the text of
// the reason in its variable "reason", so the page itself stays as it was.
#pragma once

#include <cstdint>

struct NqMID;

constexpr int32_t kNavErrorPopupDeck = 23174;                       // a dialog with the reason
constexpr const char kNavErrorPopupUrl[] = "internal:error-noresp"; // its card "std"
constexpr int32_t kNavPopupDialogSlot = 3, kNavPopupSlot = 5;

// Opens deck deckId in a new sub-context (slot 3 as a dialog, else slot 5) under
// "internal:error-noresp#std": the variables (a list of the engine's, or null) and "reason" =
// the text of resource reasonId (none for -1) are set on its page. The sub-context, or null
// when the deck is missing or no sub-context could be made (nothing changed then).
NqMID* NavErrorPopup(NqMID* ctx, int32_t deckId, int32_t reasonId, NqMID* variables,
                     int32_t asDialog);
// The same popup with the variable "random" set to a 16-bit random number first.
NqMID* NavRandomPopup(NqMID* ctx, int32_t reasonId);
// The popup of a network error's reason.
NqMID* NavNetworkErrorPopup(NqMID* ctx, int32_t reasonId);
