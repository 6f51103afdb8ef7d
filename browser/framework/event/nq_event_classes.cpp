// The typed events over the event record.
#include "browser/framework/event/nq_event_classes.h"

#include "browser/framework/core/nq_assert.h"

namespace {
const char kFileParam[] = "file";
const char kClickX[] = "nq-click-x";
const char kClickY[] = "nq-click-y";
} // namespace

// --- application events -----------------------------------------------------------------------

NqAppEvent::NqAppEvent(uint16_t message, uint32_t target) : NqEvent(kApp_NqEvent, target) {
    NQ_ASSERT_MSG(unsigned(message) <= NqAppEvent::kResume,
                  "unsigned(msg) <= NqAppEvent::kResume");
    setFast16(message);
    if (message == kRequestQuit) setFast32(kQuitBit0);
}

uint16_t NqAppEvent::getMessage() const {
    NQ_ASSERT(getType() == kApp_NqEvent);
    return getFast16();
}

bool NqAppEvent::getQuitBit0() const {
    NQ_ASSERT(getType() == kApp_NqEvent && getFast16() == kRequestQuit);
    return getFast32() & kQuitBit0;
}

void NqAppEvent::setQuitBit0(bool on) {
    NQ_ASSERT(getType() == kApp_NqEvent && getFast16() == kRequestQuit);
    setFast32(on ? getFast32() | kQuitBit0 : getFast32() & ~kQuitBit0);
}

bool NqAppEvent::getQuitBit1() const {
    NQ_ASSERT(getType() == kApp_NqEvent && getFast16() == kRequestQuit);
    return getFast32() & kQuitBit1;
}

void NqAppEvent::setQuitBit1(bool on) {
    NQ_ASSERT(getType() == kApp_NqEvent && getFast16() == kRequestQuit);
    setFast32(on ? getFast32() | kQuitBit1 : getFast32() & ~kQuitBit1);
}

NqAppEvent* NqAppEvent::MakeResumable(const NqEvent* event) {
    if (!event || event->getType() != kApp_NqEvent || event->getFast16() != kRequestQuit)
        return nullptr;
    return static_cast<NqAppEvent*>(new NqEvent(*event));
}

NqAppEvent* NqAppEvent::Cast(NqEvent* event) {
    return event && event->getType() == kApp_NqEvent ? static_cast<NqAppEvent*>(event) : nullptr;
}

int32_t NqAppEvent::GetMessage(const NqEvent* event) {
    return event && event->getType() == kApp_NqEvent ? event->getFast16() : -1;
}

NqAppStatusEvent::NqAppStatusEvent(uint32_t status, uint32_t target)
    : NqEvent(kAppStatus_NqEvent, target) {
    setFast32(status);
}

uint32_t NqAppStatusEvent::getStatus() const {
    NQ_ASSERT(getType() == kAppStatus_NqEvent);
    return getFast32();
}

NqAppStatusEvent* NqAppStatusEvent::Cast(NqEvent* event) {
    return event && event->getType() == kAppStatus_NqEvent ? static_cast<NqAppStatusEvent*>(event)
                                                           : nullptr;
}

uint32_t NqAppStatusEvent::GetStatus(const NqEvent* event) {
    return event && event->getType() == kAppStatus_NqEvent ? event->getFast32() : 0;
}

// --- camera, click and command events ---------------------------------------------------------

NqCameraEvent::NqCameraEvent(const char* file, uint32_t target) : NqEvent(kCamera_NqEvent, target) {
    addString(kFileParam, file);
}

const char* NqCameraEvent::getFile() const {
    NQ_ASSERT(getType() == kCamera_NqEvent);
    return findString(kFileParam);
}

NqCameraEvent* NqCameraEvent::Cast(NqEvent* event) {
    return event && event->getType() == kCamera_NqEvent ? static_cast<NqCameraEvent*>(event)
                                                        : nullptr;
}

const char* NqCameraEvent::GetFile(const NqEvent* event) {
    return event && event->getType() == kCamera_NqEvent ? event->findString(kFileParam) : nullptr;
}

NqClickEvent::NqClickEvent(uint16_t state, int32_t x, int32_t y, uint32_t target)
    : NqEvent(kClick_NqEvent, target) {
    NQ_ASSERT(state <= kDblClick);
    setFast16(state <= kDblClick ? state : uint16_t(kDblClick));
    addInt(kClickX, x);
    addInt(kClickY, y);
}

uint16_t NqClickEvent::getState() const {
    NQ_ASSERT(getType() == kClick_NqEvent);
    return getFast16();
}

int32_t NqClickEvent::getX() const {
    int32_t v = 0;
    findInt(kClickX, &v);
    return v;
}

int32_t NqClickEvent::getY() const {
    int32_t v = 0;
    findInt(kClickY, &v);
    return v;
}

NqClickEvent* NqClickEvent::Cast(NqEvent* event) {
    return event && event->getType() == kClick_NqEvent ? static_cast<NqClickEvent*>(event)
                                                       : nullptr;
}

bool NqClickEvent::GetPoint(const NqEvent* event, int32_t* x, int32_t* y) {
    if (!event || event->getType() != kClick_NqEvent) return false;
    return event->findInt(kClickX, x) && event->findInt(kClickY, y);
}

NqCmdEvent::NqCmdEvent(uint32_t command, uint16_t argument, uint32_t target)
    : NqEvent(kCmd_NqEvent, target) {
    setFast32(command);
    setFast16(argument);
}

uint32_t NqCmdEvent::getCommand() const {
    NQ_ASSERT(getType() == kCmd_NqEvent);
    return getFast32();
}

uint16_t NqCmdEvent::getArgument() const {
    NQ_ASSERT(getType() == kCmd_NqEvent);
    return getFast16();
}

NqCmdEvent* NqCmdEvent::Cast(NqEvent* event) {
    return event && event->getType() == kCmd_NqEvent ? static_cast<NqCmdEvent*>(event) : nullptr;
}

uint32_t NqCmdEvent::GetCommand(const NqEvent* event) {
    return event && event->getType() == kCmd_NqEvent ? event->getFast32() : 0;
}

// --- key events -------------------------------------------------------------------------------

NqBaseKeyEvent::NqBaseKeyEvent(uint16_t type, uint16_t key, uint32_t target)
    : NqEvent(type, target) {
    setFast16(key);
}

NqBaseKeyEvent* NqBaseKeyEvent::Cast(NqEvent* event) {
    return event && (event->getType() == kKey_NqEvent || event->getType() == kKeyUp_NqEvent)
               ? static_cast<NqBaseKeyEvent*>(event)
               : nullptr;
}

uint16_t NqBaseKeyEvent::GetKey(const NqEvent* event) {
    return event && (event->getType() == kKey_NqEvent || event->getType() == kKeyUp_NqEvent)
               ? event->getFast16()
               : 0;
}

NqKeyEvent::NqKeyEvent(uint16_t key, uint32_t target, uint8_t pressState, uint8_t flags,
                       uint16_t repeat)
    : NqBaseKeyEvent(kKey_NqEvent, key, target) {
    setFast32(uint32_t(pressState) | uint32_t(flags) << 8 | uint32_t(repeat) << 16);
}

uint8_t NqKeyEvent::getPressState() const {
    NQ_ASSERT(getType() == kKey_NqEvent);
    return uint8_t(getFast32());
}

uint8_t NqKeyEvent::getFlags() const {
    NQ_ASSERT(getType() == kKey_NqEvent);
    return uint8_t(getFast32() >> 8);
}

uint16_t NqKeyEvent::getRepeatCount() const {
    NQ_ASSERT(getType() == kKey_NqEvent);
    return uint16_t(getFast32() >> 16);
}

NqKeyEvent* NqKeyEvent::Cast(NqEvent* event) {
    return event && event->getType() == kKey_NqEvent ? static_cast<NqKeyEvent*>(event) : nullptr;
}

uint16_t NqKeyEvent::GetRepeatCount(const NqEvent* event) {
    return event && event->getType() == kKey_NqEvent ? uint16_t(event->getFast32() >> 16) : 0;
}

NqKeyUpEvent::NqKeyUpEvent(uint16_t key, uint32_t target)
    : NqBaseKeyEvent(kKeyUp_NqEvent, key, target) {}

NqKeyUpEvent* NqKeyUpEvent::Cast(NqEvent* event) {
    return event && event->getType() == kKeyUp_NqEvent ? static_cast<NqKeyUpEvent*>(event)
                                                       : nullptr;
}

// --- procedure calls and characters -----------------------------------------------------------

NqRPCEvent::NqRPCEvent(NqEventRPCProc proc, uint32_t target) : NqEvent(kRPC_NqEvent, target) {
    useParamStore(fParamStore, sizeof fParamStore);
    addPtr(kNqEventRPCProcName, reinterpret_cast<void*>(proc));
}

NqEventRPCProc NqRPCEvent::getProc() const {
    void* p = nullptr;
    findPtr(kNqEventRPCProcName, &p, nullptr);
    return reinterpret_cast<NqEventRPCProc>(p);
}

NqRPCEvent* NqRPCEvent::Cast(NqEvent* event) {
    return event && event->getType() == kRPC_NqEvent ? static_cast<NqRPCEvent*>(event) : nullptr;
}

NqUnicodeEvent::NqUnicodeEvent(uint32_t character, uint32_t target)
    : NqEvent(kUnicode_NqEvent, target) {
    setFast32(character);
}

uint32_t NqUnicodeEvent::getChar() const {
    NQ_ASSERT(getType() == kUnicode_NqEvent);
    return getFast32();
}

NqUnicodeEvent* NqUnicodeEvent::Cast(NqEvent* event) {
    return event && event->getType() == kUnicode_NqEvent ? static_cast<NqUnicodeEvent*>(event)
                                                         : nullptr;
}

uint32_t NqUnicodeEvent::GetChar(const NqEvent* event) {
    return event && event->getType() == kUnicode_NqEvent ? event->getFast32() : 0;
}
