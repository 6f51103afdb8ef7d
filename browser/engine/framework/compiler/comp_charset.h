// Charset names to IANA MIBenums, as the content converters give them.
#pragma once

#include <cstdint>

uint16_t CharsetFromName(const char* name); // 0 for a name that is not recognised
