// The folder filters and the four shared ones.
#include "browser/finder/NqFolderFilter.h"

#include <cstring>

#include "browser/finder/nq_finder_strings.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/content/nq_plugin.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap_object.h"

namespace {
NqFolderFilter* gShared[4];
int32_t gBuilt;

NqFolderFilter* shared(int32_t index, uint32_t mask) {
    if (!gShared[index]) {
        gShared[index] = new NqFolderFilter(mask, 0);
        gBuilt++;
    }
    return gShared[index];
}
} // namespace

NqFolderFilter::NqFolderFilter(uint32_t typeMask, int32_t maxSize)
    : fTypeMask(typeMask), fMaxSize(maxSize > 0 ? maxSize : 0) {}

NqFolderFilter::~NqFolderFilter() {
    for (int32_t i = 0; i < fMimePrefixes.count(); i++)
        NqOperatorDelete(fMimePrefixes[i]);
    fMimePrefixes.SetCount(0);
}

void NqFolderFilter::addMimePrefix(const char* prefix) {
    if (!NQ_CHECK(prefix != nullptr)) return;
    size_t n = strlen(prefix);
    char* copy = static_cast<char*>(NqOperatorNew(n + 1));
    memcpy(copy, prefix, n + 1);
    fMimePrefixes.Append(copy);
}

int32_t NqFolderFilter::accept(NqPlugin* entry, NqString* message) {
    if (!entry) return kReject;
    int32_t kind = entry->getInteger(kNqEntryKind_Integer);
    if (kind == 1) return kAccept;
    if (kind != 2) return kReject;
    NqString type;
    bool hasType = entry->getString(&type, kNqEntryMimeType_String) && !type.isEmpty();
    if (fMimePrefixes.count() > 0) {
        bool found = false;
        for (int32_t i = 0; hasType && !found && i < fMimePrefixes.count(); i++)
            found = strncmp(type.text(), fMimePrefixes[i], strlen(fMimePrefixes[i])) == 0;
        if (!found) return kReject;
    }
    if (fTypeMask != 0 && (!hasType || !(NqService::GetContentTypeFlags(type.text()) & fTypeMask)))
        return kReject;
    if (fMaxSize > 0) {
        // The limit is exclusive; a size that could not be read is no proof that the file fits.
        int32_t size = entry->getInteger(kNqEntrySize_Integer);
        if (size < 0 || size >= fMaxSize) {
            if (message) message->set(NqFinderText(kNqStrFileTooBig));
            return kRejectWithMessage;
        }
    }
    return kAccept;
}

NqFolderFilter* NqFolderFilter::Any() {
    return shared(0, 0);
}
NqFolderFilter* NqFolderFilter::Images() {
    return shared(1, kImages_Mask);
}
NqFolderFilter* NqFolderFilter::Sounds() {
    return shared(2, kSounds_Mask);
}
NqFolderFilter* NqFolderFilter::Video() {
    return shared(3, kVideo_Mask);
}
int32_t NqFolderFilter::SharedBuilt() {
    return gBuilt;
}

void NqFolderFilter::ReleaseShared() {
    for (NqFolderFilter*& f : gShared) {
        if (f) f->Release();
        f = nullptr;
    }
    gBuilt = 0;
}

NqFolderRoleFilter::NqFolderRoleFilter(uint32_t mask) {
    fRoles.Append(mask);
}

NqFolderRoleFilter::NqFolderRoleFilter(NqTArray<uint32_t>* roles) {
    if (!NQ_CHECK_MSG(roles != nullptr, "pRolesList != nil")) return;
    for (int32_t i = 0; i < roles->count(); i++)
        fRoles.Append((*roles)[i]);
    roles->SetCount(0);
}

NqFolderRoleFilter::~NqFolderRoleFilter() {
    fRoles.SetCount(0);
}

int32_t NqFolderRoleFilter::accept(NqPlugin* entry, NqString*, bool strict) {
    if (!entry) return 0;
    int32_t kind = entry->getInteger(kNqEntryKind_Integer);
    if (kind == 2) return 1;
    if (kind != 1) return 0;
    uint32_t bits = uint32_t(entry->getInteger(kNqEntryCategoryBits_Integer));
    if (bits == 0) return 0;
    if (!strict && (bits & kNqNotCategoryFolder_Bit)) return 1;
    for (int32_t i = 0; i < fRoles.count(); i++)
        if (!(fRoles[i] & bits)) return 0;
    return 1;
}
