// Stand-in of the device port's locale table, resource hook and clipboard: the nine locales
// with en_US current at start (a change is announced by nobody), no device resources, an empty
// clipboard that refuses data.
#include "browser/framework/common/nq_device_port.h"

namespace {

const int32_t kLocaleIds[9] = {3, 4, 1, 10, 7, 13, 57, 58, 59};
int32_t gCurrent;

} // namespace

int32_t DevLocaleCount() {
    return 9;
}

int32_t DevLocaleIdAt(int32_t index) {
    return uint32_t(index) > 8 ? -1 : kLocaleIds[index];
}

int32_t DevLocaleIndexOf(int32_t id) {
    for (int32_t i = 8; i >= 0; i--)
        if (kLocaleIds[i] == id) return i;
    return -1;
}

int32_t DevLocaleGetCurrent(int32_t* index) {
    if (index) *index = gCurrent;
    return kLocaleIds[gCurrent];
}

bool DevLocaleSetCurrent(int32_t id) {
    int32_t i = DevLocaleIndexOf(id);
    if (i < 0 || i == gCurrent) return false;
    gCurrent = i;
    return true;
}

bool DevLocaleGetDisplayName(int32_t, NqString*) {
    return false;
}

int32_t DevLocaleChineseVariant() {
    return -1;
}

void* DevGetResources(const void*) {
    return nullptr;
}

int32_t DevClipPending() {
    return 0;
}

int32_t DevClipGetText(void*, int32_t) {
    return 0;
}

int32_t DevClipPutText(int32_t kind, const void*, int32_t) {
    return kind;
}
