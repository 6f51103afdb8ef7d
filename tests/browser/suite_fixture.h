// The framework core started as the life cycle starts it: the start-up queue, exceptions, the
// memory manager. Assertion reports are counted by the device layer's hook.
#pragma once

#include <gtest/gtest.h>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/storage/db/nq_db.h"
#include "ruda/klvn/devlayer/devlayer.h"

inline void suite_start() {
    if (NqInitObject::IsIdle()) NqInitObject::InitToLevel(NqInitObject::kMemoryManager);
    NqExceptions_Init();
    NqMemoryManager_Init();
}

// The configuration service keeps the default namespaces in a database of the file layer,
// which lives on the suite heap: each case ends it, so the next begins with an empty store.
inline void suite_drop_config_files() {
    NqDB::CloseIdle(false);
    NqDB::Delete("NqConfigT");
    NqFsDelete("/sys/NqConfigT-master.ind");
}

inline void suite_stop() {
    suite_drop_config_files();
    nq_canvas_Stop();
    NqMemoryManager_Term();
    NqExceptions_Term();
}

class Suite : public ::testing::Test {
  protected:
    void SetUp() override {
        suite_start();
        asserts_ = DevAssertCount();
    }
    void TearDown() override {
        EXPECT_TRUE(NqHeapCheck());
        EXPECT_TRUE(NqMidIntegrityCheck());
        suite_stop();
        EXPECT_EQ(DevMemTotal, 0u) << "device memory not given back";
    }
    // Assertion reports since the test started (or the last call).
    uint32_t new_asserts() {
        uint32_t n = DevAssertCount() - asserts_;
        asserts_ = DevAssertCount();
        return n;
    }
    uint32_t asserts_ = 0;
};

// Runs body under a try frame; returns the thrown value, or -1 when nothing was thrown.
template <typename F> int32_t thrown_by(F body) {
    volatile int32_t result = -1;
    NQ_TRY(frame) {
        body();
    }
    NQ_CATCH(frame) {
        EXPECT_STREQ(frame.fType, "S32");
        result = frame.fValue;
    }
    NQ_END_TRY
    return result;
}
