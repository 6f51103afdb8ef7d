// A data source without rows or fields of its own: the base of sources that answer only the
// events addressed to them.
#pragma once

#include "browser/framework/content/nq_data_source.h"

class NqPlainDataSource : public NqDataSource {
  public:
    int32_t getRowCount() override { return 0; }
    int32_t getFieldCount(int32_t) override { return 0; }
};
