// Download sinks: the base that runs a download's transfer (from a source or a URL, under a
// name, redirected from another sink) and can cancel it, and the sink of a download whose type
// is not yet known, which hands the running transfer to the download handler of its type.
#pragma once

#include <cstdint>

#include "browser/framework/transfer/nq_content_sink.h"

class NqDownloadSinkBase : public NqContentSink {
  public:
    enum : uint32_t { kNoProgressUI = 1 };
    ~NqDownloadSinkBase() override;
    int32_t getChunkSize() override { return kDefaultChunkSize; }

    // Cancels the running transfer of this sink (nothing when none runs).
    void cancel();
    // Runs source into this sink under the name (nil: "Downloading" and the URL's last path
    // segment); takes a reference to the URL.
    bool startDownload(NqMID* url, NqContentSource* source, int32_t length, const char* name);
    // The same from a URL source for the URL (http or https only).
    bool startDownloadURL(NqMID* url, const char* accept, int32_t length, uint32_t options,
                          const char* name);
    // A URL source that posts data with the headers; nil for a URL that is not http or https.
    static NqContentSource* MakeSource(const char* url, MimeHeaderList* headers, NqMID* post,
                                       const char* accept, uint32_t options);
    // Takes over the running transfer id; false (and the sink failed with -1002) when the sink
    // refuses the headers.
    bool redirect(NqMID* url, MimeHeaderList* headers, int16_t id, int32_t length);
    // The default transfer name for a URL: "Downloading" and the last segment of its path.
    static void DefaultName(const char* url, NqString* out);

    int32_t fLength = 0;
    int16_t fTransferID = 0;
    NqMID* fURL = nullptr;
    uint8_t fDone = 1;
    uint32_t fFlags = 0;

  protected:
    void setURL(NqMID* url);
};

class NqDownloadSink : public NqDownloadSinkBase {
  public:
    NqDownloadSink();
    ~NqDownloadSink() override;
    bool start(MimeHeaderList* headers, NqContentSource* source) override;
    bool startType(const char* mimeType) override;
    bool writeMID(NqMID*, int32_t* consumed) override;
    bool write(const void*, int32_t, int32_t* written) override;
    void end() override { fDone = 1; }
    void error(int32_t) override { fDone = 1; }
};

// Header lines ("name:value" separated by CR LF) in a handle: with replace every line of the
// name goes first; without, a line that exists already stays and nothing is added. The new line
// is appended as "\r\nNAME:VALUE\r\n". False when the handle cannot grow.
bool NqSetHeaderLine(NqMID* text, const char* name, const char* value, bool replace);
