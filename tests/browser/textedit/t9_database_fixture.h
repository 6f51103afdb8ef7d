// The build's English T9 database (T9_LDB) and a user database in memory, served through the
// device's T9 hooks to text fields on uidemo's host loop. The buffers sit in an unnamed
// namespace, so each test file that includes this keeps its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "kits/t9/t9.h"
#include "ruda/klvn/devlayer/input/dev_t9_core.h"
#include "tests/browser/view/view_fixture.h"

namespace {

alignas(8) uint8_t g_ldb[1 << 20];
uint32_t g_ldb_size;
alignas(8) uint8_t g_udb[kT9UdbSize];

uint32_t open_udb(uint8_t** buffer) {
    *buffer = g_udb;
    return 0;
}
uint32_t loader(T9Record*, uint32_t, const uint8_t** buffer, uint32_t*) {
    *buffer = g_ldb;
    return g_ldb_size & 0xFFFF;
}

// A view suite whose tests find the language database loaded.
class T9ViewSuite : public ViewSuite {
  protected:
    static void SetUpTestSuite() {
        FILE* f = std::fopen(T9_LDB, "rb");
        ASSERT_NE(f, nullptr) << T9_LDB;
        g_ldb_size = uint32_t(std::fread(g_ldb, 1, sizeof g_ldb, f));
        std::fclose(f);
    }
};

} // namespace
