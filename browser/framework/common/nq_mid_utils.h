// Copying data into and out of memory handles, comparing handles, and pinned blocks (a handle
// locked for good, whose address the caller keeps). Severities are the suite heap's.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_mid.h"

NqMID* NqMidFromBytes(const void* source, int32_t length, int32_t severity);
NqMID* NqMidFromCString(const char* text, int32_t severity);
char* NqMidDupCString(NqMID* mid, int32_t severity); // a suite-heap copy (NqFree), or nil
NqMID* NqMidFromChars(const char* chars, int32_t length, int32_t severity);
NqMID* NqMidDuplicate(NqMID* mid, bool dropSource, int32_t severity);
void NqMidRead(NqMID* src, int32_t srcOffset, void* dst, int32_t len);
void NqMidWrite(NqMID* dst, int32_t dstOffset, const void* src, int32_t len);
bool NqMidEqualsBytes(NqMID* mid, const void* bytes, int32_t length);
bool NqMidEqualsCString(NqMID* mid, const char* text);
bool NqMidEquals(NqMID* a, NqMID* b);
int32_t NqMidCompareStrings(NqMID* a, NqMID* b);
void* NqMidAllocPinned(int32_t size, int32_t severity);
void NqMidFreePinned(void* address);
