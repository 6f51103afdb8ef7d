// The least of the content model that the image decoders read through until it lands: seekable
// sources (read like a file: size, seek, read, tell) over a memory handle or a file of the suite's
// file layer, and the memory and file contents that hand them out.
#pragma once

#include <cstdint>

#include "browser/framework/apps/nq_apps_neighbours.h"
#include "browser/framework/core/nq_refcnt.h"

struct NqMID;

class NqSeekableSource : public NqRefCnt {
  public:
    // Bytes read (0 at the end), never more than length.
    virtual int32_t read(void* buffer, int32_t length) = 0;
    // whence 0 start, 1 current, 2 end; the new position, -1 for any other whence or a position
    // before 0 or past the size.
    virtual int32_t seek(int32_t offset, int32_t whence) = 0;
    virtual int32_t tell() = 0;
    virtual int32_t size() = 0;

    // nil when the file cannot be opened.
    static NqSeekableSource* OpenFile(const char* path, const char* mimeType);
    // Shares the handle (one more reference); nil for a nil handle.
    static NqSeekableSource* OpenMID(NqMID* data, const char* mimeType);
};

// Content held in a memory handle (the content keeps one reference).
class NqMidContent : public NqContent {
  public:
    NqMidContent(NqMID* data, const char* mimeType);
    ~NqMidContent() override;
    NqSeekableSource* getSeekableSource(int32_t mode) override;

  private:
    NqMID* fData;
};

// Content of a file of the suite's file layer.
class NqFileContent : public NqContent {
  public:
    explicit NqFileContent(const char* path);
    ~NqFileContent() override;
    NqSeekableSource* getSeekableSource(int32_t mode) override;

  private:
    char* fPath;
};
