// File events of type 27.
#include "browser/framework/storage/posix/nq_fs_event.h"

#include "browser/framework/core/nq_assert.h"

namespace {
const char kActionParam[] = "fh.NqFsEvent";
}

NqFsEvent::NqFsEvent(uint32_t target) : NqEvent(kFile_NqEvent, target) {}

NqFsEvent::NqFsEvent(uint32_t file, int32_t action, uint32_t target)
    : NqEvent(kFile_NqEvent, target) {
    setFile(file);
    setAction(action);
}

NqFsEvent* NqFsEvent::Cast(NqEvent* event) {
    return event && event->getType() == kFile_NqEvent ? static_cast<NqFsEvent*>(event) : nullptr;
}

uint32_t NqFsEvent::getFile() const {
    NQ_ASSERT_MSG(getType() == kFile_NqEvent, "getType() == NqEvent::kFile");
    return getFast32();
}

void NqFsEvent::setFile(uint32_t file) {
    NQ_ASSERT_MSG(getType() == kFile_NqEvent, "getType() == NqEvent::kFile");
    setFast32(file);
}

int32_t NqFsEvent::getAction() const {
    int32_t action = -1;
    return findInt(kActionParam, &action) ? action : -1;
}

void NqFsEvent::setAction(int32_t action) {
    addInt(kActionParam, action);
}

void NqFsEvent::Post(NqFsEvent* event, int32_t action, uint32_t file) {
    if (!event) return;
    event->setAction(action);
    event->setFile(file);
    NqEvent::Post(event);
}
