// The decoding progress guard of the picture decoders: a cancellable progress transaction for
// the decode, checked on one call out of nine, ended when the guard goes.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_exceptions.h"

class NqDecodeProgress : public NqStackCleanup {
  public:
    explicit NqDecodeProgress(const char* text);
    ~NqDecodeProgress() override;
    // False once the user cancelled.
    bool check();

  private:
    uint8_t fCount = 0;
    int32_t fTransaction;
};
