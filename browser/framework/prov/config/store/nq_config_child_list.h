// The child list of a manager store's listing: the names the manager enumerated, gathered when
// it opens, each a heap copy, handed out in order.
#pragma once

#include "browser/framework/prov/config/store/nq_config_store.h"

struct NqMID;

class NqConfigChildList : public NqConfigCursor {
  public:
    ~NqConfigChildList() override;
    int32_t Count() override;
    int32_t Next(NqConfigValueSink* sink) override;
    // The enumeration callback: keeps a copy of the name.
    static void Collect(const char* child, void* cursor);

  private:
    NqMID* fNames = nullptr; // a handle array of heap copies (32-bit words)
    int32_t fIndex = -1;
};
