// Small helpers of the applications' service requests: values looked up by name in a table of
// {value, name} entries, and named event-handler tokens.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/text/nq_string.h"

class NqEvent;

struct NaNameEnum {
    int32_t value;
    const char* name;
};

class NaServiceUtils {
  public:
    // The value of the first entry named exactly (case and all) so; a miss is reported and
    // answers 0.
    static int32_t NameToEnum(const NaNameEnum* table, int32_t count, const char* name);
};

// A name in the suite's global list of named event handlers whose events go, synchronously, to
// one sink. The name is unregistered when the token goes, unless the registration was removed
// from elsewhere first.
class NqEventHandlerToken : public NqRefCnt {
  public:
    NqEventHandlerToken(const char* name, uint32_t target);
    ~NqEventHandlerToken() override;
    bool isRegistered() const { return fRegistered; }
    const char* getName() const { return fName.text(); }

  private:
    static bool Proc(int32_t verb, const char* name, void* user, NqEvent* event);
    NqString fName;
    uint32_t fTarget;
    bool fRegistered = false;
};
