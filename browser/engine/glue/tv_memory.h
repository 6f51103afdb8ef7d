// The glue's memory manager beside what engine_glue.h declares: try and fatal severities, the
// engine's own memory region, the heap's free bytes, and the string helpers and tokenizer over
// engine blocks (NUL-terminated UTF-8 texts in handles).
#pragma once

#include <cstdint>

struct NqMID;

// Severities: a try allocation answers null when it fails, any other is fatal.
constexpr int32_t kGlueMemTry = 1;

int32_t GlueMemRealloc(NqMID* mid, int32_t size, int32_t flags); // locked or not; 0 or -1
void* GlueMemLegacyData(NqMID* mid);
void GlueMemReleasePinned();
int32_t GlueMemGetLockCount(NqMID* mid);
void GlueMemRegionRelease(NqMID* mid); // the block into the engine's region when it has one

// The engine's memory region.
constexpr uint32_t kEngineRegionBytes = 0x87000;
void TVCreateEngineRegion();       // when none exists
int32_t TVDropEngineRegion();      // gives it to the suite: the bytes this made available
uint32_t TVGetFreeMemory();        // the region's size, 0 without one
uint32_t TVGetHeapFreeBytes();     // the suite heap's free bytes
// What the next region asks of the device (tests; 0 restores 0x87000).
void tv_memory_set_region_request(uint32_t bytes);

// Strings in blocks.
NqMID* GlueMemNewFromBytesTry(const void* bytes, int32_t count);
NqMID* GlueMemNewFromString(const char* text);
NqMID* GlueMemNewFromUnsigned(uint32_t value);
NqMID* GlueMemNewFromInt(int32_t value);
NqMID* GlueMemCopy(NqMID* mid);
NqMID* GlueMemCopyTry(NqMID* mid);
NqMID* GlueMemCopyString(NqMID* mid);
NqMID* GlueMemNewStringN(const char* text, int32_t max);
int32_t GlueMemStrcmp(NqMID* a, NqMID* b);
bool GlueMemEquals(NqMID* a, NqMID* b);
bool GlueMemEqualsString(NqMID* mid, const char* text);
bool GlueMemEqualsStringNoCase(NqMID* mid, const char* text);
bool GlueMemStartsWith(NqMID* mid, const char* text);
// The block's text (up to its NUL or its end) into out, cut to room - 1 bytes; "" for none.
void GlueMemGetText(NqMID* mid, char* out, int32_t room);
bool GlueMemSameBytes(NqMID* a, NqMID* b);
void GlueMemSetSize(NqMID** mid, int32_t size);
void GlueMemFitString(NqMID* mid);
void GlueMemCutInvalidUtf8(NqMID* mid);
void GlueMemTrimSpace(NqMID* mid);

// The tokenizer: the source, the current token and the delimiter set, each in a block.
struct GlueTokenizer {
    NqMID* source;
    NqMID* token;
    NqMID* delimiters;
    int32_t position;
};
void GlueTokenizerInit(GlueTokenizer* t, const char* source, const char* delimiters);
const char* GlueTokenizerNext(GlueTokenizer* t); // valid until the next call; null at the end
const char* GlueTokenizerSkip(GlueTokenizer* t, int32_t n);
void GlueTokenizerFree(GlueTokenizer* t);
