// Stand-ins for the configuration store's binary read and the system resources' texts until
// they exist: each holds what tests (or the device port) put in it, and nothing else.
#include <cstring>

#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/common/timeutil_standin.h"

namespace {

constexpr int kTexts = 48;
constexpr int kText = 64;

struct Text {
    int32_t id;
    char text[kText];
};
Text g_texts[kTexts];
int g_text_count;
bool g_localtime_set;
uint32_t g_localtime;

} // namespace

void nq_standin_set_localtime(bool present, uint32_t seconds) {
    g_localtime_set = present;
    g_localtime = seconds;
}

void nq_standin_set_system_text(int32_t id, const char* text) {
    for (int i = 0; i < g_text_count; i++)
        if (g_texts[i].id == id) {
            strncpy(g_texts[i].text, text, kText - 1);
            return;
        }
    if (g_text_count == kTexts) return;
    g_texts[g_text_count].id = id;
    strncpy(g_texts[g_text_count].text, text, kText - 1);
    g_text_count++;
}

void nq_standin_clear_system_texts() {
    g_text_count = 0;
}

bool NqConfigGetBinaryBuf(const char* key, void* buffer, int32_t* length) {
    if (!key || strcmp(key, "phone:localtime") != 0 || !g_localtime_set) return false;
    if (*length >= 4) memcpy(buffer, &g_localtime, 4);
    *length = 4;
    return true;
}

bool NqSystemResources_GetText(int32_t id, char* buffer, int32_t size) {
    for (int i = 0; i < g_text_count; i++)
        if (g_texts[i].id == id) {
            if (size <= 0) return false;
            strncpy(buffer, g_texts[i].text, size_t(size - 1));
            buffer[size - 1] = 0;
            return true;
        }
    return false;
}
