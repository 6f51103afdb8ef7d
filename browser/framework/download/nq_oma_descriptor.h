// The OMA download descriptor over NqDescriptor: the reader of the "application/vnd.oma.dd+xml"
// document (its element table with the value limits, the entities of the URIs, the descriptor
// URL line that the download code appends) and its install status.
#pragma once

#include "browser/framework/download/nq_descriptor.h"

class NqOMADescriptor : public NqDescriptor {
  public:
    // Install statuses that the reader answers.
    enum : int32_t { kInvalidDescriptor = 6, kInvalidVersion = 7, kNotAcceptable = 9 };
    // The longest descriptor text the download code takes.
    static constexpr int32_t kMaxText = 30720;

    NqOMADescriptor(const char* text, int32_t length, int32_t kind);
    int32_t status() override;
    int32_t attributeIndex(const char* name) override;
    bool parse() override;

    // The element's limit: a value is taken only with fewer UTF-8 characters (0: no limit).
    static int32_t Limit(int32_t index);
    bool hadType() const { return fHasType; }

  private:
    void store(int32_t index, char* value);
    bool fHasType = false;
    bool fTypeStored = false;
};
