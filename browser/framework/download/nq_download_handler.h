// Download handlers: the receiver of a download once its content type is known. The factory
// makes the OTA handler for OMA download descriptors; a handler supplies the sink the running
// transfer is redirected into and, at its finish, tells the current application.
#pragma once

#include <cstdint>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/text/nq_string.h"

class NqDownloadSinkBase;

class NqDownloadHandler : public NqEventSink {
  public:
    static constexpr char kDescriptorType[] = "application/vnd.oma.dd+xml";

    // The handler for the type (the OTA handler for OMA descriptors); nil for other types.
    static NqDownloadHandler* Create(NqMID* url, const char* mimeType);

    explicit NqDownloadHandler(NqMID* url);
    ~NqDownloadHandler() override;

    // The sink that receives the content; second is the transfer id shifted left by 16.
    virtual NqDownloadSinkBase* getSink(MimeHeaderList* headers, int32_t second);
    // Hands the running transfer to the sink; false when the sink refused the headers (it was
    // failed with -1002) or there is none.
    virtual bool start(MimeHeaderList* headers, int16_t transferID, int32_t length);
    // Tells the current application that a download finished and gives up the handler's own
    // reference.
    virtual void finish();

    // A new unique path for the name (or the URL's name) in the folder, or in the first folder
    // of the media category of the type; spaces are removed from the name first.
    static bool MakeUniquePath(const char* name, const char* mimeType, const char* folder,
                               NqString* out, uint32_t info);
    static bool MakeUniquePathFromURL(const char* url, const char* mimeType, const char* folder,
                                      NqString* out, uint32_t info);

    NqMID* url() const { return fURL; }

  protected:
    NqMID* fURL;
    bool fFinished = false;
};
