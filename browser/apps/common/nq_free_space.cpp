// Free-space queries.
#include <cstring>

#include "browser/apps/common/NaFreeSpace.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/text/nq_string.h"
#include "ruda/klvn/devlayer/dev_files.h"

namespace {
const char kPath[] = "fs-path";
const char kType[] = "fs-type";
const char kSize[] = "fs-size";
} // namespace

bool NaFreeSpaceHasRoom(const char* path, const char* type, uint32_t needed, bool* checked) {
    if (checked) *checked = true;
    if (type && strcmp(type, "cachetype") == 0) return true;
    uint32_t free = 0;
    if (!DevQuotaGetFreeSpace(path, type && *type ? type : nullptr, &free)) {
        if (checked) *checked = false;
        return false;
    }
    return free >= needed;
}

void NaFreeSpaceRequest(NqEvent* response, const char* path, const char* type, int32_t size) {
    uint32_t target = response ? response->getSinkID() : 0;
    NqServiceEvent* request = new NqServiceEvent(NqServiceEvent::kRequest, response, 0, target);
    if (path) NaFreeSpaceSetPath(request, path);
    if (type) NaFreeSpaceSetType(request, type);
    NaFreeSpaceSetSize(request, size);
    NqService::Send("freespace", request);
}

bool NaFreeSpaceGetPath(const NqEvent* event, NqString* out) {
    const char* s = event ? event->findString(kPath) : nullptr;
    if (s && out) out->set(s);
    return s != nullptr;
}

bool NaFreeSpaceGetType(const NqEvent* event, NqString* out) {
    const char* s = event ? event->findString(kType) : nullptr;
    if (s && out) out->set(s);
    return s != nullptr;
}

bool NaFreeSpaceGetSize(const NqEvent* event, int32_t* out) {
    int32_t v;
    if (!event || !event->findInt(kSize, &v)) return false;
    if (out) *out = v;
    return true;
}

void NaFreeSpaceSetPath(NqEvent* event, const char* path) {
    if (event && path) event->addString(kPath, path);
}

void NaFreeSpaceSetType(NqEvent* event, const char* type) {
    if (event && type) event->addString(kType, type);
}

void NaFreeSpaceSetSize(NqEvent* event, int32_t size) {
    if (event) event->addInt(kSize, size);
}
