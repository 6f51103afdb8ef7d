// The cursor of a manager store: the names the manager enumerated, gathered when it opens.
#pragma once

#include "browser/framework/prov/config/store/nq_config_store.h"

struct NqMID;

class NqConfigMgrCursor : public NqConfigCursor {
  public:
    ~NqConfigMgrCursor() override;
    int32_t Count() override;
    int32_t Next(NqConfigValueSink* sink) override;
    // The enumeration callback: keeps a copy of the name.
    static void Collect(const char* child, void* cursor);

  private:
    NqMID* fNames = nullptr; // a handle array of heap copies (32-bit words)
    int32_t fIndex = -1;
};
