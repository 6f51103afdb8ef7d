// The engine's legacy text resources offered to the suite's resource system: a set of resources
// over the engine's own table (its texts of the chosen language and its built-in decks), for ids
// from 5120 on. A found resource's handle is {id, 0}.
#pragma once

#include "browser/framework/resource/nq_resources.h"

constexpr uint32_t kNqBrowserResIDLegacyTextStart = 5120;

class TVBrowserResources : public NqResources {
  public:
    // A smaller id is reported and found nowhere; a missing one gives the empty handle.
    NqResHandle getHandle(uint32_t id) override;
    int32_t getResourceSize(NqResHandle res) override;
    // "NqBrResTypeText" for a found resource, "" otherwise.
    void getResourceType(NqResHandle res, NqString* type) override;
    // The whole resource; a null buffer is reported and reads nothing.
    bool read(NqResHandle res, void* buffer) override;
    // Only when offset + length does not pass the resource's size.
    bool readBytes(NqResHandle res, uint32_t offset, uint32_t length, void* buffer) override;
    const void* lock(NqResHandle res) override; // the table's own bytes, or null
    void unlock(NqResHandle res) override;
    // The set is not enumerated: no resources, no handles; the type names of groups 0 and 1
    // are the icon and text types, any other the unknown one.
    int32_t getCount() override;
    NqResHandle getHandleAt(int32_t index) override;
    int32_t getTypeFirst(const char* typeName) override;
    NqResHandle getHandleByType(const char* typeName, int32_t n) override;
    int32_t getTypeCount() override;
    void getTypeName(int32_t group, NqString* out) override;
};

// A new provider (one reference).
NqResources* TVBrowserResourcesNew();
