#include "images/loader/tee.h"

#include "ruda/port/mem/heap.h"

CharDevice* teeCreate(CharDevice* first, CharDevice* second) {
    auto* tee = static_cast<TeeDevice*>(emallocz(sizeof(TeeDevice)));
    if (is_error_ptr(tee) || !tee) return nullptr;
    tee->transfer = fn_word(teeWrite);
    tee->first = ptr_word(first);
    tee->second = ptr_word(second);
    return reinterpret_cast<CharDevice*>(tee);
}

s32 teeWrite(CharDevice* device, u32, IoVector* output, IoVector*) {
    auto* tee = reinterpret_cast<TeeDevice*>(device);
    if (!output) return 0;
    // Each side gets its own copy of the vector: a device may move it along.
    IoVector a = *output, b = *output;
    s32 first = chardev_transfer(word_ptr<CharDevice>(tee->first), &a, nullptr);
    s32 second = chardev_transfer(word_ptr<CharDevice>(tee->second), &b, nullptr);
    return first < second ? first : second;
}

void teeFree(CharDevice* tee) {
    if (tee) efree(tee);
}

bool teeContains(CharDevice* device, CharDevice* target) {
    if (!device) return false;
    if (device == target) return true;
    if (device->transfer != fn_word(teeWrite)) return false;
    auto* tee = reinterpret_cast<TeeDevice*>(device);
    return teeContains(word_ptr<CharDevice>(tee->first), target) ||
           teeContains(word_ptr<CharDevice>(tee->second), target);
}
