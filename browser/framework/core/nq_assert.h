// The suite's assertions: a false condition reports its text, file and line to the assertion
// hook, which returns; execution goes on.
#pragma once

#include "ruda/klvn/devlayer/devlayer.h"

#define NQ_ASSERT(cond) ((cond) ? (void)0 : NqAssertFailed(#cond, __FILE__, __LINE__))
// The same with a text of its own in place of the condition's.
#define NQ_ASSERT_MSG(cond, text) ((cond) ? (void)0 : NqAssertFailed(text, __FILE__, __LINE__))
// Reports a check that failed; true when the condition holds (for early returns).
#define NQ_CHECK(cond) ((cond) ? true : (NqAssertFailed(#cond, __FILE__, __LINE__), false))
#define NQ_CHECK_MSG(cond, text) ((cond) ? true : (NqAssertFailed(text, __FILE__, __LINE__), false))
