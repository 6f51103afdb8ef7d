#include "browser/apps/common/NqIconRegistry.h"

#include <cstring>

#include "browser/apps/common/nq_app_resources.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/common/nq_dict.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/storage/posix/nq_mime_map.h"

namespace {

NqIconRegistry* gRegistry = nullptr;

struct BuiltIn {
    int32_t set;
    const char* key;
    uint32_t image;
};
const BuiltIn kBuiltIn[] = {
    {0, "kelvane/folder", 20001},
    {0, "application/x-shockwave-flash", 20002},
    {0, "kelvane/svg", 20002},
    {0, "image/", 20004},
    {0, "audio/", 20005},
    {0, "video/", 20002},
    {0, "text/", 20003},
    {0, "application/octet-stream", 20007},
    {1, "image/", 20008},
    {1, "audio/", 20009},
    {1, "text/", 20012},
    {1, "video/", 20011},
    {1, "application/octet-stream", 20010},
};

int32_t checkedSet(int32_t type, int32_t set) {
    NQ_ASSERT_MSG(type == 0, "Invalid type");
    return NQ_CHECK_MSG(set >= 0 && set < NqIconRegistry::kSetCount, "icon set") ? set : 0;
}

} // namespace

NqIconRegistry::NqIconRegistry() {
    for (NqMDict*& d : fDicts)
        d = new NqMDict(sizeof(NqImage*));
}

NqIconRegistry::~NqIconRegistry() {
    for (NqMDict*& d : fDicts) {
        for (int32_t i = 0; i < d->Count(); i++) {
            NqImage* icon = nullptr;
            d->GetAt(i, nullptr, &icon);
            if (icon) icon->Release();
        }
        delete d;
        d = nullptr;
    }
}

NqImage* NqIconRegistry::find(int32_t set, const char* key) {
    NqImage* icon = nullptr;
    return key && fDicts[set]->Get(key, &icon) ? icon : nullptr;
}

NqImage* NqIconRegistry::Get(const char* mimeType, int32_t type, int32_t set) {
    set = checkedSet(type, set);
    NqImage* icon = nullptr;
    if (mimeType) {
        icon = find(set, mimeType);
        if (!icon) {
            uint32_t flags = NqService::GetContentTypeFlags(mimeType);
            char family[64];
            family[0] = 0;
            if (flags & 4)
                strcpy(family, "image/");
            else if (flags & 8)
                strcpy(family, "audio/");
            else if (flags & 16)
                strcpy(family, "video/");
            else if (const char* slash = strchr(mimeType, '/')) {
                size_t n = size_t(slash - mimeType) + 1;
                if (n < sizeof family) {
                    memcpy(family, mimeType, n);
                    family[n] = 0;
                }
            }
            if (family[0]) icon = find(set, family);
        }
    }
    if (!icon) icon = find(set, "application/octet-stream");
    if (icon) icon->AddRef();
    return icon;
}

void NqIconRegistry::Set(const char* key, NqImage* icon, int32_t type, int32_t set) {
    set = checkedSet(type, set);
    if (!NQ_CHECK_MSG(key != nullptr, "key")) return;
    if (icon) icon->AddRef();
    NqImage* old = nullptr;
    if (fDicts[set]->Get(key, &old) && old) old->Release();
    fDicts[set]->Set(key, &icon, nullptr);
}

NqImage* NqIconRegistry::GetForFile(const char* path, int32_t set) {
    if (!NQ_CHECK_MSG(path && strlen(path), "pszFile && strlen(pszFile)")) return nullptr;
    return Get(NqFsGetMimeType(path), 0, set);
}

void NqIconRegistry::LoadBuiltIn() {
    NqResources* res = NqAppResourcesOpen();
    for (const BuiltIn& b : kBuiltIn) {
        // A missing picture is kept as nil: the lookup goes on to the plain file's icon.
        NqImage* icon = res ? res->getImage(b.image) : nullptr;
        Set(b.key, icon, 0, b.set);
        if (icon) icon->Release();
    }
    if (res) res->Release();
}

NqIconRegistry* NqIconRegistry::Instance() {
    return gRegistry;
}

void NqIconRegistry::Start() {
    if (gRegistry) return;
    gRegistry = new NqIconRegistry;
    gRegistry->LoadBuiltIn();
}

void NqIconRegistry::Stop() {
    delete gRegistry;
    gRegistry = nullptr;
}

NqImage* NqIconRegistryGet(const char* mimeType, int32_t type, int32_t set) {
    return gRegistry ? gRegistry->Get(mimeType, type, set) : nullptr;
}

void NqIconRegistrySet(const char* key, NqImage* icon, int32_t type, int32_t set) {
    if (gRegistry) gRegistry->Set(key, icon, type, set);
}

NqImage* NqIconRegistryGetForFile(const char* path, int32_t set) {
    return gRegistry ? gRegistry->GetForFile(path, set) : nullptr;
}
