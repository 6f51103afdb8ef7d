// The engine's built-in icons: numbers 1-175 and 500-561, by standard name ("check" 109), by
// number, or by "pict:" category path with three slashes, or two and the pictogram host.
#pragma once

#include <cstdint>

struct NqMID;

// The icon number of a name, or 0 (no icon).
int32_t TVIconIdFromName(const char* name);
// The number when it is an icon's (1-175, 500-561), else 0.
int32_t TVIconCheckNumber(int32_t number);
// The picture of an icon number in a new handle, 0 for a number that is no icon's (from the
// engine's resource image, tv_resources.cpp).
NqMID* TVIconLoad(int32_t number);
// The picture of the engine's resource image id (the icons' and the splash's, 1041) in a new
// handle, 0 when the resource image holds no picture of that id.
NqMID* TVResourceImageLoad(int32_t id);
