// The encoder's codes: well-known content types (the assigned numbers 0x02-0x36 without the
// wildcards), charsets of the encoder's table (IANA MIBenum), parameter names, languages.
#pragma once

#include <cstdint>

int32_t WspContentTypeCode(const char* name, int32_t length); // -1 when it has none
int32_t WspCharsetCode(const char* name, int32_t length);     // -1 when it has none
int32_t WspParameterCode(const char* name);                   // exact names; -1 for others
int32_t WspLanguageCode(const char* name, int32_t length);    // -1: the name goes as text
