// What the event module uses of its neighbours that are built elsewhere: the app contexts of
// the calling thread (nq_appctx.h), the toolkit's tag list (NqMTagList.h), and the event
// loop's wake and run-level switch of the device layer (dev_loop.h).
#pragma once

#include <cstdint>

#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/view/NqMTagList.h"
#include "ruda/klvn/devlayer/dev_loop.h"
