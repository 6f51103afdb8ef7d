// The budget's operations over the word handles that the layout engine keeps in its records.
#include "browser/engine/mem/uimemory.h"

#include "ruda/arm/cpu.h"

uint32_t UIMemTrack(uint32_t handle) {
    return ptr_word(UIMemTrack(word_ptr<NqMID>(handle)));
}

void UIMemRelease(uint32_t handle) {
    UIMemRelease(word_ptr<NqMID>(handle));
}

uint32_t UIMemCopy(uint32_t handle) {
    return ptr_word(UIMemCopy(word_ptr<NqMID>(handle)));
}
