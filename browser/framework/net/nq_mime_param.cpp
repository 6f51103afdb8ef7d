// Header lists as event parameters: one reference per event copy.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/net/nq_network_event.h"

namespace {

void* header_proc(void* ptr, int32_t copy, int32_t) {
    auto* list = static_cast<MimeHeaderList*>(ptr);
    if (copy)
        MimeHeaderAddRef(list);
    else
        MimeHeaderFree(list);
    return list;
}

} // namespace

void NqMimeAddHeaderParam(NqEvent* event, const char* name, MimeHeaderList* headers) {
    if (!NQ_CHECK(event)) return;
    event->addPtrWithProc(name, headers, header_proc, true);
}

bool NqMimeGetHeaderParam(const NqEvent* event, const char* name, MimeHeaderList** headers) {
    void* ptr = nullptr;
    NqMetaPtrProc proc = nullptr;
    if (!event || !event->findPtr(name, &ptr, &proc)) return false;
    if (headers) *headers = static_cast<MimeHeaderList*>(ptr);
    return true;
}
