// The download service: the content handlers through which the browser hands over what it does
// not show, the registry of running downloads (the download handlers' sink ids and the download
// sinks' cancel listeners), the download event type and the download module's strings.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event.h"
#include "browser/framework/memory/nq_mid.h"

class NqContentSource;

using NqDownloadListenerProc = void (*)(int32_t code, void* user);

void NqDownloadService_Start();
void NqDownloadService_Stop();
// The registry's lists, in registration order (empty before the service starts).
int32_t NqDownloadService_ListenerCount();
NqDownloadListenerProc NqDownloadService_Listener(int32_t index, void** user);
int32_t NqDownloadService_SinkCount();
uint32_t NqDownloadService_SinkID(int32_t index);
// At most one listener per user value (a second entry for it only changes the procedure) and
// each sink id once; removing the last entry of a list frees it.
void NqDownloadService_AddListener(NqDownloadListenerProc proc, void* user);
void NqDownloadService_RemoveListener(void* user);
void NqDownloadService_AddSinkID(uint32_t id);
void NqDownloadService_RemoveSinkID(uint32_t id);
// The start of a download through a new download sink (the entry points' work).
bool NqDownloadService_StartDownload(NqMID* url, NqContentSource* source, int32_t length);

// The download event: its 16-bit payload is the code, its 32-bit payload the value.
class NqDownloadEvent : public NqEvent {
  public:
    enum Code : uint16_t {
        kComponentEnded = 0, // value: 0 or the failure code
        kResume = 1,
        kFolderPicked = 2,
        kInstallEnded = 3, // value: 0 or the failure code
    };
    NqDownloadEvent(uint16_t code, uint32_t target);
    NqDownloadEvent(uint16_t code, int32_t value, uint32_t target);
    static NqDownloadEvent* FromEvent(NqEvent* event);
    static uint16_t Type(); // 0 before the service starts
    uint16_t getCode() const { return getFast16(); }
    int32_t getValue() const { return int32_t(getFast32()); }
};

// The download module's strings (English texts by id; "" for an unknown id).
const char* NqDownloadString(int32_t id);
enum : int32_t {
    kNqDlStrUnableToComplete = 1,
    kNqDlStrNotEnoughMemory = 2,
    kNqDlStrUnableToSave = 3,
    kNqDlStrInvalidDescriptor = 4,
    kNqDlStrInvalidObject = 5,
    kNqDlStrNotNotified = 6,
    kNqDlStrNotSupported = 7,
    kNqDlStrUntrusted = 8,
    kNqDlStrNewerVersion = 13,
    kNqDlStrSameVersion = 14,
    kNqDlStrOlderVersion = 15,
    kNqDlStrTypeNotSupported = 17,
    kNqDlStrNotTrusted = 18,
    kNqDlStrDeleteData = 20,
    kNqDlStrDownloading = 21,
    kNqDlStrVerifying = 22,
    kNqDlStrSendingReport = 23,
    kNqDlStrAppRunning = 26,
    kNqDlStrProcessing = 27,
    kNqDlStrSigned = 28,
    kNqDlStrSave = 30,
    kNqDlStrSaveHere = 31,
};
