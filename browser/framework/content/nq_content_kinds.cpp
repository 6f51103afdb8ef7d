// Memory, resource and file contents and their creators.
#include <cstring>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/content/nq_content_internal.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/storage/posix/nq_mime_map.h"
#include "browser/framework/transfer/nq_content_source.h"

// --- memory content --------------------------------------------------------------------------

NqMidContent::NqMidContent(NqMID* data, const char* mimeType, NqResources* resources,
                           uint32_t info, NqMID* url)
    : fData(data), fInfo(info), fResources(resources), fURL(url) {
    if (fData) NqMidRef(fData);
    if (fURL) NqMidRef(fURL);
    if (fResources) NqRefCntLockedAddRef(fResources);
    fType.set(mimeType ? mimeType : "");
}

NqMidContent::~NqMidContent() {
    if (fData) NqMidUnref(fData);
    if (fURL) NqMidUnref(fURL);
    if (fResources) NqRefCntLockedRelease(fResources);
}

uint32_t NqMidContent::getCapabilities() {
    return kCanSource | kCanSeekableSource | kCanDOM;
}

bool NqMidContent::getInfo(uint32_t* info) {
    if (info) *info = fInfo;
    return true;
}

NqContentSource* NqMidContent::getSource(uint32_t) {
    return NqContentSource::CreateFromMID(fData, fType.text(), fInfo, false);
}

NqSeekableSource* NqMidContent::getSeekableSource(int32_t) {
    return NqSeekableSource::OpenMID(fData, fType.text(), fInfo, false);
}

NqRODom* NqMidContent::getDOM() {
    NqContentLock_Enter();
    if (!fResources) fResources = NqResourceFactory::OpenSystem();
    NqResources* resources = fResources;
    NqContentLock_Leave();
    NqRODom* dom = new NqRODom;
    int32_t size = fData ? NqMidGetSize(fData) : 0;
    const char* text = size ? static_cast<const char*>(NqMidLock(fData)) : nullptr;
    if (text) {
        dom->parseText(text, size, resources, true);
        NqMidUnlock(fData);
    }
    NQ_ASSERT_MSG(dom->valid(), "dom->valid()");
    return dom;
}

// --- resource content ------------------------------------------------------------------------

NqResourceContent::NqResourceContent(NqResources* resources, uint32_t id, NqMID* url)
    : fResources(resources), fResourceID(id), fURL(url) {
    NqRefCntLockedAddRef(fResources);
    if (fURL) NqMidRef(fURL);
}

NqResourceContent::~NqResourceContent() {
    NqRefCntLockedRelease(fResources);
    if (fURL) NqMidUnref(fURL);
}

uint32_t NqResourceContent::getCapabilities() {
    return kCanSource | kCanSeekableSource | kCanDOM;
}

bool NqResourceContent::getInfo(uint32_t* info) {
    if (info) *info = 0;
    return true;
}

NqContentSource* NqResourceContent::getSource(uint32_t) {
    return NqContentSource::CreateResource(fResources, fResourceID);
}

NqSeekableSource* NqResourceContent::getSeekableSource(int32_t) {
    return NqSeekableSource::OpenResource(fResources, fResourceID);
}

NqRODom* NqResourceContent::getDOM() {
    NqRODom* dom = new NqRODom(fResources, fResourceID);
    NQ_ASSERT_MSG(dom->valid(), "pDom->valid()");
    return dom;
}

// --- file content ----------------------------------------------------------------------------

NqFileContent::NqFileContent(const char* path, NqMID* url, const char* mimeType) {
    fPath.set(path ? path : "");
    fType.set(mimeType ? mimeType : "");
    if (url) {
        NqMidRef(url);
        fURL = url;
    } else {
        NqString text;
        text.set("file:");
        text.append(fPath.text());
        fURL = NqMidFromCString(text.text(), 3);
    }
}

NqFileContent::~NqFileContent() {
    if (fURL) NqMidUnref(fURL);
}

uint32_t NqFileContent::getCapabilities() {
    return kCanSource | kCanSeekableSource;
}

bool NqFileContent::getInfo(uint32_t* info) {
    if (info) *info = 0;
    return true;
}

void NqFileContent::getMimeType(NqString* out) {
    if (!out) return;
    if (out->isEmpty()) {
        const char* type = NqFsGetMimeType(fPath.text());
        fType.set(type ? type : "");
    }
    out->set(fType.text());
}

NqContentSource* NqFileContent::getSource(uint32_t) {
    return NqContentSource::CreateFile(fPath.text());
}

NqSeekableSource* NqFileContent::getSeekableSource(int32_t) {
    NqString error;
    NqSeekableSource* source = NqSeekableSource::OpenFile(fPath.text(), &error, fType.text());
    if (!source && !error.isEmpty()) setError(error.text());
    return source;
}

// --- creators --------------------------------------------------------------------------------

NqContent* NqContent::CreateFromMID(NqMID* data, const char* mimeType, NqResources* resources,
                                    uint32_t info, NqMID* url) {
    if (!data) return nullptr;
    NqContent* volatile made = nullptr;
    NQ_TRY(frame) {
        made = new NqMidContent(data, mimeType, resources, info, url);
    }
    NQ_CATCH(frame) {
        made = nullptr;
    }
    NQ_END_TRY
    return made;
}

NqContent* NqContent::CreateFromResource(NqResources* resources, uint32_t id, NqMID* url) {
    if (!resources || id == 0) return nullptr;
    NqContent* volatile made = nullptr;
    NQ_TRY(frame) {
        made = new NqResourceContent(resources, id, url);
    }
    NQ_CATCH(frame) {
        made = nullptr;
    }
    NQ_END_TRY
    return made;
}

NqContent* NqContent::CreateFromFile(const char* path, NqMID* url, const char* mimeType) {
    if (!path || !*path) return nullptr;
    NqFsStatus status;
    if (NqFsStat(path, &status) != kNqFsErrOk) return nullptr;
    NqContent* volatile made = nullptr;
    NQ_TRY(frame) {
        made = new NqFileContent(path, url, mimeType);
    }
    NQ_CATCH(frame) {
        made = nullptr;
    }
    NQ_END_TRY
    return made;
}
