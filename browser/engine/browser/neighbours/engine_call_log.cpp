// The engine's log of calls (tests read it): the engine's stand-ins and the host roads of its
// tasks append the calls they took. It has a file of its own so that a program with a stand-in
// which only logs does not bring the engine's test hooks, and the navigation they call, along.
#include <cstdarg>
#include <cstdint>

#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/framework/util/strutil.h"

namespace {

constexpr int32_t kLogSize = 4096;
char gLog[kLogSize];
int32_t gLogLength;

bool log_full(void*, const char*, int32_t) {
    return false;
}

} // namespace

void EngineStandinLog(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int32_t room = kLogSize - gLogLength;
    if (room > 2) {
        int32_t n = StrVFormat(gLog + gLogLength, room - 1, format, kStrFormatMidArg,
                               StrFormatFetchArg, &ap, log_full, nullptr);
        gLogLength += n;
        gLog[gLogLength++] = ';';
        gLog[gLogLength] = 0;
    }
    va_end(ap);
}

const char* engine_standin_log() {
    return gLog;
}

void engine_standin_reset_log() {
    gLogLength = 0;
    gLog[0] = 0;
}
