// The download service of the content services as the download entry points use it
// (download_standin.cpp until the content services exist): the download sink, and the service
// record with its listeners (procedure and user data) and sink ids.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/memory/nq_mid.h"

class NqContentSource;

class NqDownloadSink : public NqRefCnt {
  public:
    NqDownloadSink();
    ~NqDownloadSink() override;
    // Take a reference to the URL handle and start the transfer; true when it started.
    bool StartFromSource(NqMID* url, NqContentSource* source, int32_t expectedLength,
                         const char* title);
    bool StartURL(NqMID* url, NqContentSource* none, int32_t expectedLength, int32_t a, int32_t b);

  private:
    NqMID* fURL = nullptr;
};

using NqDownloadListenerProc = void (*)(int32_t code, void* user);

void NqDownloadService_Start();
void NqDownloadService_Stop();
// The service's lists, in registration order (nil before the service starts).
int32_t NqDownloadService_ListenerCount();
NqDownloadListenerProc NqDownloadService_Listener(int32_t index, void** user);
int32_t NqDownloadService_SinkCount();
uint32_t NqDownloadService_SinkID(int32_t index);

// For tests of the entry points: listeners and sink ids to register, the stand-in sink's
// behaviour (a start that throws the given code, or answers the given result) and what it saw.
void NqDownloadService_AddListener(NqDownloadListenerProc proc, void* user);
void NqDownloadService_AddSinkID(uint32_t id);
struct NqDownloadStandinState {
    int32_t throwCode;  // 0: the start does not throw
    bool startResult;   // what a start answers
    int32_t created;    // sinks constructed
    int32_t destroyed;  // sinks destroyed
    int32_t starts;     // start operations (with or without a source)
    int32_t fromSource; // of which with a content source
    int32_t lastLength; // the expected length of the last start
    char lastURL[128];  // the URL text of the last start
};
NqDownloadStandinState& NqDownloadStandin();
