// Content sinks: the receiving end of a push source. A sink is told the headers or the MIME type
// (and may refuse), receives the bytes in chunks of the size it prefers or as whole memory
// handles, and is finally told that the content ended or failed with a transfer error code.
#pragma once

#include <cstdint>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_string.h"

class NqContentSource;
class NqResponseInfo;

// Transfer error codes; positive codes are network and HTTP statuses passed on.
enum : int32_t {
    kNqErrNoMemory = -1000,
    kNqErrRefused = -1002,
    kNqErrOpenFailed = -1050,
    kNqErrReadFailed = -1051,
    kNqErrLocalFailure = -1052,
    kNqErrInterrupted = 27,
};

class NqContentSink : public NqRefCnt {
  public:
    static constexpr int32_t kDefaultChunkSize = 1024;
    // Answers of onStatus.
    enum Status : int32_t { kStatusContinue = 0, kStatusRetry = 1, kStatusFail = 2 };

    // Preferred bytes per write; 0 for no preference.
    virtual int32_t getChunkSize();
    // Accepts or refuses the content; the base answers startType of the Content-Type.
    virtual bool start(MimeHeaderList* headers, NqContentSource* source);
    virtual bool startType(const char* mimeType) = 0;
    // A whole handle; *consumed receives the bytes taken. The base writes the locked bytes.
    virtual bool writeMID(NqMID* data, int32_t* consumed);
    // *written receives the bytes taken (possibly fewer than length); false refuses.
    virtual bool write(const void* bytes, int32_t length, int32_t* written) = 0;
    virtual void setInfo(uint32_t info) { fInfo = info; }
    virtual void setResponseInfo(NqResponseInfo*) {}
    virtual void end() = 0;
    virtual void error(int32_t code) = 0;
    // What a network status means to the sink: continue, retry or fail. Base: retry.
    virtual int32_t onStatus(int32_t status);

    uint32_t getInfo() const { return fInfo; }

    // A sink writing a file: by name into the first folder of the media category of the
    // content's type (modes 0, 1 unique name, 2), or at the name as the path. Nil for a nil or
    // empty name.
    static class NqFileSink* CreateFile(const char* name, int32_t mode, bool nameIsPath,
                                        int32_t chunkSize);
    static NqFileSink* CreateFileByName(const char* name, int32_t mode);
    static NqFileSink* CreateFileAtPath(const char* path, int32_t mode);
    // A sink writing a side resource (1 icon, 2 description) of an existing file; nil for a
    // nil, empty or missing path.
    static NqFileSink* CreateFileResource(const char* path, int32_t kind, int32_t chunkSize);

  protected:
    uint32_t fInfo = 0;
};

// Collects everything into one memory handle and hands it to onData at the end or at an error
// (the bytes received so far). Created with one reference that its own end or error gives up.
class NqMemorySink : public NqContentSink {
  public:
    NqMemorySink() = default;
    ~NqMemorySink() override;
    bool startType(const char* mimeType) override;
    bool write(const void* bytes, int32_t length, int32_t* written) override;
    void end() override;
    void error(int32_t code) override;
    virtual void deliver(NqMID* data);
    virtual bool onData(const void* bytes, int32_t length) = 0;

  private:
    NqMID* fBuffer = nullptr;
    int32_t fUsed = 0; // bytes of fBuffer received (the handle grows ahead of them)
};

// Writes a file of the suite's file layer, or collects a side resource of an existing file.
// The file is made at the first write; a sink released or failed before its end leaves no file.
class NqFileSink : public NqContentSink {
  public:
    enum FileStatus : int32_t { kOk = 0, kOpenFailed = 1, kWriteFailed = 2, kNoPath = 5 };
    NqFileSink(const char* name, int32_t mode, bool nameIsPath, int32_t resourceKind,
               int32_t chunkSize);
    ~NqFileSink() override;
    int32_t getChunkSize() override;
    bool start(MimeHeaderList* headers, NqContentSource* source) override;
    bool startType(const char* mimeType) override;
    bool writeMID(NqMID* data, int32_t* consumed) override;
    bool write(const void* bytes, int32_t length, int32_t* written) override;
    void end() override;
    void error(int32_t code) override;
    // The path written (empty until the file is opened, unless the name was the path).
    const char* getFileName() const { return fPath.text(); }
    int32_t getStatus() const { return fStatus; }

  private:
    bool open();
    void dropBuffer();
    bool append(const void* bytes, int32_t length);
    void fail(int32_t status);

    int32_t fMode;
    int32_t fStatus = kOk;
    NqString fName;
    NqString fPath;
    int32_t fResourceKind;
    int32_t fFile = -1;
    bool fMade = false; // this sink made (opened) the file at fPath
    NqMID* fBuffer = nullptr;
    NqString fMimeType;
    int32_t fChunkSize;
};
