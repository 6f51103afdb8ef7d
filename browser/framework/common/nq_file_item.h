// NqFileItemInfo: the properties of one file or folder as the applications' file lists ask
// for them: strings (0 name, 1 the data pointer, 2 path, 3 MIME type) and numbers (4 kind,
// 5 size, 6 date, 7 a folder's category attributes).
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "browser/framework/text/nq_string.h"

class NqFileItemInfo : public NqHeapObject {
  public:
    enum : int32_t {
        kName = 0,
        kData = 1,
        kPath = 2,
        kMimeType = 3,
        kKind = 4,
        kSize = 5,
        kDate = 6,
        kCategoryAttributes = 7,
    };
    enum : int32_t { kFolder = 1, kFile = 2 };

    NqFileItemInfo(const NqString* name, const NqString* path, void* data, bool folder)
        : fName(name), fPath(path), fData(data), fFolder(folder) {}
    virtual ~NqFileItemInfo() = default;
    virtual const char* getString(int32_t property);
    virtual bool getInt(int32_t property, int32_t* out);

  private:
    const NqString* fName;
    const NqString* fPath;
    void* fData;
    bool fFolder;
};

