// The well-known content types of WSP: the name of an assigned number, or nil.
#pragma once

#include <cstdint>

const char* WspWellKnownContentType(int32_t code);
