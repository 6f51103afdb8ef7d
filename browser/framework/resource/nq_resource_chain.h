// NqResourceChain: a set of resources answering each id from the first member that has it.
// "res:desc:HEX?ID" URIs name a resource of a chain opened from a descriptor.
#pragma once

#include "browser/framework/resource/nq_resources.h"

class NqResourceChain : public NqResources {
  public:
    // Opens every member of a chain descriptor for the locale; null when none opens.
    static NqResourceChain* Create(const NqResourceDescriptor* descriptor, int32_t locale);
    // The chain a "res:desc:" URI names (one reference) and the URI's id; null for a URI
    // whose descriptor is not one of the open chains' (or the system's).
    static NqResources* OpenURI(const char* uri, uint32_t* id);

    ~NqResourceChain() override;
    bool getURI(uint32_t id, NqString* out) override;
    NqResHandle getHandle(uint32_t id) override;
    int32_t getResourceSize(NqResHandle res) override;
    void getResourceType(NqResHandle res, NqString* type) override;
    bool read(NqResHandle res, void* buffer) override;
    bool readBytes(NqResHandle res, uint32_t offset, uint32_t length, void* buffer) override;
    const void* lock(NqResHandle res) override;
    void unlock(NqResHandle res) override;
    // The n-th resource of a type across the members, in member order.
    NqResHandle getHandleByType(const char* typeName, int32_t n) override;

    int32_t count() const { return fCount; }
    NqResources* memberAt(int32_t i) const { return i >= 0 && i < fCount ? fMembers[i] : nullptr; }
    const NqResourceDescriptor* descriptor() const { return fDescriptor; }

  private:
    NqResourceChain() = default;
    bool append(NqResources* member);
    NqResources* member(NqResHandle res);
    NqResources** fMembers = nullptr;
    int32_t fCount = 0;
    const NqResourceDescriptor* fDescriptor = nullptr;
};
