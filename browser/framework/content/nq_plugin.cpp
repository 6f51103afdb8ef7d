// The row object's defaults.
#include "browser/framework/content/nq_plugin.h"
#include "browser/framework/core/nq_assert.h"

void NqPlugin::setString(int32_t, const char*) {
    NQ_ASSERT_MSG(false, "false");
}

void NqPlugin::setImage(int32_t, NqImage*) {
    NQ_ASSERT_MSG(false, "false");
}

void NqPlugin::setInteger(int32_t, int32_t) {
    NQ_ASSERT_MSG(false, "false");
}

bool NqPlugin::handleEvent(NqDataSource*, NqEvent*) {
    return false;
}
