// The reader of HTTP/1.x responses as they arrive from a connection: the status line, the
// header lines, then the body framed by its length, by chunks or by the end of the connection.
// Interim responses (1xx) are skipped. It copies nothing it does not have to: body bytes are
// handed on as they are fed.
#pragma once

#include <cstdint>

class HttpResponseListener {
  public:
    virtual ~HttpResponseListener() = default;
    // One header (name and value are NUL-terminated and last until the call returns); false
    // stops the reading with an error.
    virtual bool OnHeader(const char* name, const char* value) = 0;
    // The head is complete: the final status. False stops the reading with an error.
    virtual bool OnHead(int32_t status) = 0;
    // A piece of the body. False stops the reading (state kStopped).
    virtual bool OnData(const uint8_t* data, int32_t length) = 0;
};

class HttpResponseParser {
  public:
    enum State : int32_t { kMore, kDone, kError, kStopped };
    // A response to HEAD has no body whatever its head says.
    HttpResponseParser(HttpResponseListener* listener, bool headRequest);
    // Bytes that arrived: kMore while the response goes on; after kDone, kError or kStopped
    // further bytes are not read.
    State Feed(const uint8_t* data, int32_t length);
    // The connection ended: kDone when the response was complete (or ends with the
    // connection), kError otherwise.
    State Finish();
    State state() const { return fState; }
    int32_t status() const { return fStatus; }

    // The longest line of the head, and the most header lines, that are accepted.
    static constexpr int32_t kLineMax = 8192; // a longer header line ends the response
    static constexpr int32_t kHeadersMax = 64;

    HttpResponseParser(const HttpResponseParser&) = delete;
    HttpResponseParser& operator=(const HttpResponseParser&) = delete;

  private:
    enum Phase : int32_t {
        kStatusLine,
        kHeaderLines,
        kBodyLength,
        kChunkSize,
        kChunkData,
        kChunkEnd,
        kTrailers,
        kBodyToClose,
        kFinished,
    };
    bool Line(char* line);
    bool StatusLine(const char* line);
    bool HeaderLine(char* line);
    bool HeadDone();
    bool ChunkSize(const char* line);
    bool Data(const uint8_t* data, int32_t length);

    HttpResponseListener* fListener;
    bool fHeadRequest;
    State fState = kMore;
    Phase fPhase = kStatusLine;
    int32_t fStatus = 0;
    int32_t fHeaders = 0;
    int64_t fContentLength = -1; // -1: not given
    bool fChunked = false;
    int64_t fLeft = 0; // of the body or the chunk
    int32_t fLineLength = 0;
    char fLine[kLineMax + 1];
};
