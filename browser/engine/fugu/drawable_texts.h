// The texts a drawable answers with: the label a button shows when the page gives none, and
// whether a text drawable begins with one of an access key's characters.
#pragma once

#include <cstdint>

struct Drawable;

// The label of a button (kinds 31, 37, 38) or an icon button (87): a button with a picker shows
// "Browse..." for a file picker (code 39) and "To..." for any other; else the page's value
// (an icon button's label); without one a reset button shows "Reset" and a submit button
// "Submit". Null for other kinds and for a plain button without a value.
const char* DefaultButtonLabel(uint32_t kind, const char* value, int32_t pickerCode);
// True when the drawable's text begins with one of the key text's characters, upper or lower
// case; false for a drawable without text and for an empty key.
bool AccessKeyMatches(const Drawable* drawable, const char* key);
