// The device content list and the content-type detectors.
#include <cstring>

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/nq_apps_neighbours.h"
#include "browser/framework/apps/nq_service_internal.h"
#include "browser/framework/common/nq_array.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/nq_heap.h"

namespace {
struct DevContent {
    uint32_t flags;
    char name[1]; // NUL-terminated, as long as it needs
};

NqMutex gContentMutex;
NqTArray<DevContent*> gDevContentList;
NqCriticalSection gDetectorLock;
NqMID* gDetectors;

bool equal_ignoring_case(const char* a, const char* b) {
    for (;; a++, b++) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
        if (!x) return true;
    }
}
} // namespace

void NqService_AddDevContent(const char* type, uint32_t flags) {
    const char* slash = type ? strchr(type, '/') : nullptr;
    if (!slash || !slash[1]) return;
    gContentMutex.lock();
    NqAutoMutex guard(&gContentMutex);
    if (ContentTypeFromString(type) == 0) {
        size_t n = strlen(type);
        auto* r = static_cast<DevContent*>(
            NqMallocEx(int32_t(sizeof(DevContent) + n), kNqMemSeverityFatal));
        r->flags = flags;
        memcpy(r->name, type, n + 1);
        gDevContentList.Append(r);
    }
    gContentMutex.unlock();
}

void NqService_RemoveDevContent(const char* type) {
    gContentMutex.lock();
    for (int32_t i = gDevContentList.count() - 1; i >= 0; i--)
        if (strcmp(gDevContentList[i]->name, type) == 0) {
            NqFree(gDevContentList[i]);
            gDevContentList.RemoveAt(i); // the storage goes with the last entry
        }
    gContentMutex.unlock();
}

uint32_t NqService::GetContentTypeFlags(const char* mimeType) {
    if (!NQ_CHECK_MSG(mimeType != nullptr, "mime_type != nil")) return 0;
    int32_t type = ContentTypeFromString(mimeType);
    return type ? ContentTypeGetFlags(type) : 0;
}

int32_t NqService::GetDevContentCount() {
    gContentMutex.lock();
    int32_t n = gDevContentList.count();
    gContentMutex.unlock();
    return n;
}

const char* NqService::GetDevContentName(int32_t index) {
    gContentMutex.lock();
    const char* name = NQ_CHECK(unsigned(index) < unsigned(gDevContentList.count()))
                           ? gDevContentList[index]->name
                           : nullptr;
    gContentMutex.unlock();
    return name;
}

uint32_t NqService::GetDevContentFlags(int32_t index) {
    gContentMutex.lock();
    uint32_t flags = NQ_CHECK(unsigned(index) < unsigned(gDevContentList.count()))
                         ? gDevContentList[index]->flags
                         : 0;
    gContentMutex.unlock();
    return flags;
}

bool NqService::FindDevContent(const char* name, int32_t* index) {
    if (!name) return false;
    gContentMutex.lock();
    int32_t found = -1;
    for (int32_t i = 0; i < gDevContentList.count() && found < 0; i++)
        if (equal_ignoring_case(gDevContentList[i]->name, name)) found = i;
    gContentMutex.unlock();
    if (found >= 0 && index) *index = found;
    return found >= 0;
}

void NqService::RegisterDetector(Detector detector) {
    if (!NQ_CHECK(detector != nullptr)) return;
    gDetectorLock.enter();
    NqAutoCriticalSection guard(&gDetectorLock);
    {
        NqAutoMidArrayEditor a(&gDetectors, sizeof(Detector));
        a.Write(-1, 1, &detector, kNqMemSeverityFatal);
    }
    gDetectorLock.leave();
}

const char* NqService::DetectContentType(const void* data, int32_t length, int32_t* confidence) {
    gDetectorLock.enter();
    NqAutoCriticalSection guard(&gDetectorLock);
    const char* type = nullptr;
    bool tooLittle = false, recognised = false;
    if (gDetectors) {
        NqAutoMidArray a(gDetectors, sizeof(Detector));
        for (int32_t i = 0; i < a.count() && !recognised; i++) {
            int32_t c = 2;
            type = a.get<Detector>(i)(data, length, &c);
            recognised = c == 0;
            tooLittle = tooLittle || c == 1;
        }
    }
    gDetectorLock.leave();
    if (confidence) *confidence = recognised ? 0 : tooLittle ? 1 : 2;
    return type;
}

void NqService_Stop() {
    gContentMutex.lock();
    gDetectorLock.enter();
    for (int32_t i = 0; i < gDevContentList.count(); i++)
        NqFree(gDevContentList[i]);
    gDevContentList.SetCount(0);
    if (gDetectors) {
        NQ_ASSERT(NqMidGetRefs(gDetectors) == 1);
        NqMidDelete(gDetectors);
        gDetectors = nullptr;
    }
    gDetectorLock.leave();
    gContentMutex.unlock();
}
