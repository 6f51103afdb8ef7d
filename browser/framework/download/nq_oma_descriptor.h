// The OMA download descriptor over NqDescriptor, as the download module defines it. Until that
// module exists, descriptor_standin.cpp holds its attribute names and reads the descriptor's
// lines.
#pragma once

#include "browser/framework/download/nq_descriptor.h"

class NqOMADescriptor : public NqDescriptor {
  public:
    NqOMADescriptor(const char* text, int32_t length, int32_t kind);
    int32_t status() override;
    int32_t attributeIndex(const char* name) override;
    bool parse() override;
};
