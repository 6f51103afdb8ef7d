// The resource factory: descriptors opened for a locale, one shared reader per image address
// or file name, the system resources and the locked reference calls.
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/common/nq_device_port.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/resource/nq_locale.h"
#include "browser/framework/resource/nq_resource_chain.h"
#include "browser/framework/resource/nq_resources_impl.h"
#include "browser/framework/resource/nq_resources_registry.h"

// The built-in system descriptor (nq_system_resources.cpp).
extern const NqResourceDescriptor kNqSystemResourceDescriptor;

namespace {

NqMutex gLock;
NqResourcesImpl** gReaders;
int32_t gReaderCount;
int32_t gReaderCapacity;
const NqResourceDescriptor* gSystem;
// The memory manager's start the list lives in: readers left open when that heap ended (a
// picture still holding its container) went with it.
uint32_t gReadersHeap;

void forget_readers_of_an_ended_heap() {
    if (gReaders && gReadersHeap != NqMemoryManager_Generation()) {
        gReaders = nullptr;
        gReaderCount = 0;
        gReaderCapacity = 0;
    }
}

// Holds the registry's lock for its scope, and gives it back when an exception passes.
class RegistryLock : public NqStackCleanup {
  public:
    RegistryLock() { gLock.lock(); }
    ~RegistryLock() override { gLock.unlock(); }
};

bool add_reader(NqResourcesImpl* r) {
    forget_readers_of_an_ended_heap();
    if (gReaderCount == gReaderCapacity) {
        int32_t grown = gReaderCapacity ? 2 * gReaderCapacity : 8;
        void* p = NqRealloc(gReaders, int32_t(sizeof(NqResourcesImpl*)) * grown);
        if (!p) return false;
        gReaders = static_cast<NqResourcesImpl**>(p);
        gReaderCapacity = grown;
        gReadersHeap = NqMemoryManager_Generation();
    }
    gReaders[gReaderCount++] = r;
    return true;
}

template <typename Match, typename OpenIt> NqResources* open_shared(Match match, OpenIt openIt) {
    RegistryLock guard;
    forget_readers_of_an_ended_heap();
    for (int32_t i = 0; i < gReaderCount; i++) {
        if (match(gReaders[i])) {
            gReaders[i]->AddRef();
            return gReaders[i];
        }
    }
    NqResourcesImpl* r = new NqResourcesImpl;
    if (!openIt(r) || !add_reader(r)) {
        r->Release();
        return nullptr;
    }
    return r;
}

} // namespace

void nq_resources_registry_remove(NqResourcesImpl* reader) {
    RegistryLock guard;
    forget_readers_of_an_ended_heap();
    for (int32_t i = 0; i < gReaderCount; i++) {
        if (gReaders[i] == reader) {
            gReaders[i] = gReaders[--gReaderCount];
            break;
        }
    }
    if (gReaderCount == 0) {
        if (gReaders) NqFree(gReaders);
        gReaders = nullptr;
        gReaderCapacity = 0;
    }
}

void nq_resources_registry_lock() {
    gLock.lock();
}

void nq_resources_registry_unlock() {
    gLock.unlock();
}

void nq_resources_hex(uintptr_t value, char* buffer) {
    char digits[2 * sizeof value];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value);
    while (n)
        *buffer++ = digits[--n];
    *buffer = 0;
}

NqResources* NqResourceFactory::OpenROM(const NqResImage* image) {
    if (!image || !image->fData) return nullptr;
    return open_shared([image](NqResourcesImpl* r) { return r->imageData() == image->fData; },
                       [image](NqResourcesImpl* r) { return r->openROM(image); });
}

NqResources* NqResourceFactory::OpenFile(const char* path) {
    if (!path || !*path) return nullptr;
    return open_shared(
        [path](NqResourcesImpl* r) { return r->name() && nq_strcmp(r->name(), path) == 0; },
        [path](NqResourcesImpl* r) { return r->openFile(path); });
}

NqResources* NqResourceFactory::Open(const NqResourceDescriptor* descriptor) {
    return OpenForLocale(descriptor, NqLocale::GetCurrent());
}

NqResources* NqResourceFactory::OpenForLocale(const NqResourceDescriptor* descriptor,
                                              int32_t locale) {
    if (!descriptor || !NQ_CHECK(locale != kNqLocale_nil)) return nullptr;
    switch (descriptor->fType) {
    case kNqResourceType_Device:
        return static_cast<NqResources*>(DevGetResources(descriptor));
    case kNqResourceType_ResChain:
        return NqResourceChain::Create(descriptor, locale);
    case kNqResourceType_Locale: {
        auto* table = static_cast<const NqResourceLocaleEntry*>(descriptor->fData);
        if (!table) return nullptr;
        const NqResourceLocaleEntry* chosen = table;
        for (const NqResourceLocaleEntry* e = table; e->fLocale != kNqLocale_nil; e++) {
            if (e->fLocale == locale) {
                chosen = e;
                break;
            }
        }
        if (chosen->fLocale == kNqLocale_nil) return nullptr; // an empty table
        NqResourceDescriptor d{chosen->fData, chosen->fType};
        if (d.fType == kNqResourceType_Locale || d.fType == kNqResourceType_ResChain)
            return nullptr; // would outlive this stack record in a chain or a URI
        return OpenForLocale(&d, locale);
    }
    case kNqResourceType_ROM:
        return OpenROM(static_cast<const NqResImage*>(descriptor->fData));
    case kNqResourceType_File:
        return OpenFile(static_cast<const char*>(descriptor->fData));
    case kNqResourceType_Callback: {
        auto callback = reinterpret_cast<NqResourceCallback>(const_cast<void*>(descriptor->fData));
        return callback ? callback(descriptor, locale) : nullptr;
    }
    default:
        return nullptr;
    }
}

const NqResourceDescriptor* NqResourceFactory::SystemDescriptor() {
    return gSystem ? gSystem : &kNqSystemResourceDescriptor;
}

const NqResourceDescriptor*
NqResourceFactory::SetSystemDescriptor(const NqResourceDescriptor* descriptor) {
    const NqResourceDescriptor* previous = SystemDescriptor();
    gSystem = descriptor;
    return previous;
}

NqResources* NqResourceFactory::OpenSystem() {
    return Open(SystemDescriptor());
}

NqResources* NqResourceFactory::OpenSystemForLocale(int32_t locale) {
    return OpenForLocale(SystemDescriptor(), locale);
}

bool NqSystemResources_GetText(int32_t id, char* buffer, int32_t size) {
    if (!buffer || size <= 0) return false;
    NqResources* r = NqResourceFactory::OpenSystem();
    if (!r) return false;
    NqString text;
    bool found = r->getString(uint32_t(id), &text);
    NqRefCntLockedRelease(r);
    if (!found) return false;
    int32_t n = text.length() < size - 1 ? text.length() : size - 1;
    nq_memcpy(buffer, text.text(), size_t(n));
    buffer[n] = 0;
    return true;
}

void NqResources_Start() {}

void NqResources_Stop() {
    NQ_ASSERT_MSG(gReaderCount == 0, "resources still open at shutdown");
}

void NqRefCntLockedAddRef(NqRefCnt* object) {
    if (!object) return;
    RegistryLock guard;
    object->AddRef();
}

void NqRefCntLockedRelease(NqRefCnt* object) {
    if (!object) return;
    RegistryLock guard;
    object->Release();
}
