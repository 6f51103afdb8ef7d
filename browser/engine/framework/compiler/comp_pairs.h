// The attribute rules of the markup scanner: known name=value pairs that become one
// attribute-start token, attribute names looked up in the attribute table, and the charset
// names the sniffing states recognise.
#pragma once

#include <cstdint>

// A whole NAME = value match: a known pair gives its token (the rest of an unquoted value that
// only begins with the pair's value is given back: the characters to keep are returned);
// anything else the name and the value. The match's length when all of it was used.
int32_t CompPairAttribute(const char* text, int32_t length);
// A NAME = match whose value follows: the attribute token or a literal name.
void CompPairName(const char* text, int32_t length);
bool CompCharsetKnown(const char* name);
