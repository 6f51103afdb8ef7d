// The engine's memory budget: every handle the engine keeps for a page is counted against a
// budget in bytes and blocks fixed at the interface manager's start from the glue's free
// memory, with a sticky low-memory flag and a reserve mode around layouts. The memory itself
// comes from the glue's memory manager; this only counts, tests and forwards.
#pragma once

#include <cstdint>

struct NqMID;

struct UIMemRecord {
    uint32_t budget;     // bytes tracked handles may use in all
    uint32_t blockLimit; // how many tracked handles may exist
    uint32_t reserve;    // bytes held back in reserve mode (only ever 0)
    uint32_t reserveStep;
    uint32_t extraUsage; // bytes in use outside the tracked handles (the card's document)
    uint32_t usedBytes;  // the costs of all tracked handles (size + 20 each)
    uint32_t usedBlocks;
    uint8_t flags; // bit 0 reserve mode, bit 1 low memory (sticky)
};
static_assert(sizeof(UIMemRecord) == 32);

constexpr uint32_t kUIMemReserveMode = 1, kUIMemLow = 2;

uint32_t UIMemMinHeapSize(); // 49152
void UIMemInit();
void UIMemComputeBudget();
void UIMemShutdown();
void UIMemCheckpoint();
NqMID* UIMemTrack(NqMID* mid);
void UIMemRelease(NqMID* mid);
void UIMemFree(NqMID* mid);
void UIMemResize(NqMID* mid, int32_t size);
int32_t UIMemIsLow();
int32_t UIMemCheckSpace(uint32_t bytes, uint32_t blocks); // 1 no room, 0 room
NqMID* UIMemAlloc(int32_t size);
int32_t UIMemSetReserveMode(int32_t on);
uint32_t UIMemSetExtraUsage(uint32_t bytes);
int32_t UIMemResetReserve(int32_t value);
void UIMemClearLow();
const UIMemRecord* UIMemGetRecord();

NqMID* UIMemCopy(NqMID* mid);
NqMID* UIMemNewString(const char* text);
void* UIMemExtend(NqMID* mid, int32_t n); // the first added byte (null when it cannot grow)
int32_t UIMemStringEqual(NqMID* a, NqMID* b);

// The same over the word handles of the layout engine's records (0 for none).
uint32_t UIMemTrack(uint32_t handle);
void UIMemRelease(uint32_t handle);
uint32_t UIMemCopy(uint32_t handle);
