// The system resources as the image carries them, read on the simulated kernel: the compiled,
// compressed handset description inflated with the kernel's zlib, and the locales' texts.
#include <gtest/gtest.h>

#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/resource/nq_locale.h"
#include "browser/framework/resource/nq_resources.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace kt;

namespace {

TEST(ResourcesOnKernel, TheImagesSystemResources) {
    RunResult r = run_kernel([] {
        boot();
        NqInitObject::InitToLevel(1001);
        NqExceptions_Init();
        NqMemoryManager_Init();
        uint32_t asserts = DevAssertCount();
        NqResources* res = NqResourceFactory::OpenSystem();
        KCHECK(res != nullptr);
        NqResHandle h = res->getHandle(1500);
        KCHECK(!h.isEmpty());
        NqString type;
        res->getResourceType(h, &type);
        KCHECK(type.equalsCString("application/x-compiled-xml"));
        {
            NqRODom dom(res, 1500);
            KCHECK(dom.valid());
            KCHECK(strcmp(NqRODom::GetName(dom.getRootNode()), "handset") == 0);
        }
        NqRefCntLockedRelease(res);
        char text[16];
        KCHECK(NqSystemResources_GetText(412, text, sizeof text) && !strcmp(text, "Sunday"));
        KCHECK(NqLocale::Set(1));
        KCHECK(NqSystemResources_GetText(400, text, sizeof text) && !strcmp(text, "Januar"));
        KCHECK(NqLocale::Set(3));
        KCHECK(DevAssertCount() == asserts);
        KCHECK(NqMidIntegrityCheck());
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
