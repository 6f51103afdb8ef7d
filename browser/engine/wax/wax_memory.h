// Movable-memory text operations of the engine's text code: deleting and shrinking within a
// handle, appending handles, strings and ranges, and xchar, one character of engine text as a
// 32-bit value holding its 1 to 4 UTF-8 bytes (the first in bits 0-7), 0 the end of text.
#pragma once

#include <cstdint>

struct NqMID;
typedef uint32_t xchar;

void* WaxMemDelete(NqMID* mid, int32_t point, int32_t bytes); // data + point (null: refused)
void WaxMemShrink(NqMID* mid, int32_t bytes);
void WaxMemAppendHandle(NqMID* target, NqMID* source); // releases the source
NqMID* WaxMemNewText(const char* first, const char* last);
void WaxMemAppendString(NqMID* target, NqMID* source);
void WaxMemAppendRange(NqMID* target, const char* first, const char* last);
void WaxMemAppendCString(NqMID* target, const char* text);
const char* WaxReadXChar(const char* text, xchar* out);
char* WaxWriteXChar(char* buffer, xchar c);
int32_t WaxXCharLength(xchar c);
