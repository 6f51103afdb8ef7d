// Stand-in for the configuration store's binary read until it exists: it holds what tests (or
// the device port) put in it, and nothing else.
#include <cstring>

#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/common/timeutil_standin.h"

namespace {

bool g_localtime_set;
uint32_t g_localtime;

} // namespace

void nq_standin_set_localtime(bool present, uint32_t seconds) {
    g_localtime_set = present;
    g_localtime = seconds;
}

bool NqConfigGetBinaryBuf(const char* key, void* buffer, int32_t* length) {
    if (!key || strcmp(key, "phone:localtime") != 0 || !g_localtime_set) return false;
    if (*length >= 4) memcpy(buffer, &g_localtime, 4);
    *length = 4;
    return true;
}
