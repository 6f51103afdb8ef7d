// The suite's resource containers as the framework core uses them: NqResources, reference
// counted, finds a resource by 32-bit id and hands out its size, content type and bytes; the
// resource factory opens the framework's own (system) resources. Until the suite's resource
// services exist, nq_resources_standin.cpp holds an in-memory container (NqMemResources) and
// system resources made of the build's resource files.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_string.h"

using NqColor = uint32_t; // 0xAARRGGBB

// A found resource: fEntry is 0 when the id is absent.
struct NqResHandle {
    uint32_t fEntry;
    uint32_t fIndex;
};

class NqResources : public NqRefCnt {
  public:
    virtual NqResHandle findResource(uint32_t id) = 0;
    virtual int32_t getResourceSize(NqResHandle res) = 0;
    virtual void getResourceType(NqResHandle res, NqString* type) = 0;
    virtual const void* lockResource(NqResHandle res) = 0;
    virtual void unlockResource(NqResHandle res) = 0;

    bool getS32(uint32_t id, int32_t* value);
    bool getScalar(uint32_t id, int32_t* value);
    bool getColor(uint32_t id, NqColor* color);
    bool getString(uint32_t id, NqString* out);
    NqMID* loadMID(uint32_t id); // a new handle with a copy of the bytes, or null
};

class NqResourceFactory {
  public:
    static NqResources* OpenSystem(); // one reference, or nil
};

void NqResources_Start();
void NqResources_Stop(); // stops the resource factory (the system resources are let go)

void NqRefCntLockedAddRef(NqRefCnt* object);
void NqRefCntLockedRelease(NqRefCnt* object);

// An in-memory container of resources that point at the caller's bytes.
class NqMemResources : public NqResources {
  public:
    NqMemResources() = default;
    ~NqMemResources() override;
    // Adds or replaces resource id; the bytes must outlive the container.
    void add(uint32_t id, const char* type, const void* bytes, int32_t size);
    void remove(uint32_t id);

    NqResHandle findResource(uint32_t id) override;
    int32_t getResourceSize(NqResHandle res) override;
    void getResourceType(NqResHandle res, NqString* type) override;
    const void* lockResource(NqResHandle res) override;
    void unlockResource(NqResHandle res) override;
    int32_t locks() const { return fLocks; }

  private:
    struct Entry {
        uint32_t id;
        const char* type;
        const void* bytes;
        int32_t size;
    };
    Entry* find(NqResHandle res);
    Entry* fEntries = nullptr;
    int32_t fCount = 0;
    int32_t fLocks = 0;
};

// The system resources of the stand-in (tests change them; nil while none were made).
NqMemResources* NqSystemResourcesStandin();
