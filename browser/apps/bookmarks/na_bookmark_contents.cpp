// The contents that carry bookmark objects through the services.
#include "browser/apps/bookmarks/NaBookmark.h"

NaBookmarkEventContent::NaBookmarkEventContent(NqRefCnt* item, NqRefCnt* folder, uint32_t first,
                                               uint32_t second)
    : fItem(item), fFolder(folder), fFirst(first), fSecond(second) {
    if (fItem) fItem->AddRef();
    if (fFolder) fFolder->AddRef();
}

NaBookmarkEventContent::~NaBookmarkEventContent() {
    if (fFolder) fFolder->Release();
    if (fItem) fItem->Release();
}

bool NaBookmarkEventContent::getInfo(uint32_t* size) {
    if (size) *size = 0;
    return true;
}

NaBookmarkSchemeContent::NaBookmarkSchemeContent(NqRefCnt* object) : fObject(object) {
    if (fObject) fObject->AddRef();
}

NaBookmarkSchemeContent::~NaBookmarkSchemeContent() {
    if (fObject) fObject->Release();
}

bool NaBookmarkSchemeContent::getInfo(uint32_t* size) {
    if (size) *size = 0;
    return true;
}
