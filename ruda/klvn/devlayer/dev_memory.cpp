// The framework heap's memory supply: zero-filled kernel heap blocks up to the cap.
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"

uint32_t DevMemTotal;

extern "C" {

void* DevMemAllocBlock(uint32_t size) {
    void* p = emallocz(size);
    if (!p || is_error_ptr(p)) return nullptr;
    if (DevMemTotal >= kDevMemCap) {
        efree(p);
        return nullptr;
    }
    DevMemTotal += size;
    return p;
}

void DevMemFreeBlock(void* block, uint32_t size) {
    if (!block) return;
    efree(block);
    DevMemTotal -= size;
}
}

extern "C" {

void* DevMalloc(uint32_t size) {
    void* p = emalloc(size);
    return !p || is_error_ptr(p) ? nullptr : p;
}

void DevFree(void* block) {
    if (block) efree(block);
}
}
