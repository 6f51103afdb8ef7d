// The standard labels of the soft-key intents 1-24: framework string resources 100-123, read
// for the current locale on first use and again after the locale changed.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/resource/nq_locale.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

namespace {

// Resource ids by intent 1-24.
constexpr uint16_t kLabelIDs[24] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 123, 110,
                                    111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122};
constexpr int32_t kLabelBytes = 64;

struct LabelCache {
    int32_t locale = -1;
    char labels[24][kLabelBytes];
    bool loaded = false;
    bool dead = false;
};
LabelCache g_labels;

void load() {
    NQ_ASSERT_MSG(!g_labels.dead, "!fDead");
    int32_t locale = NqLocale::GetCurrent();
    if (locale != g_labels.locale) {
        g_labels.loaded = false;
        g_labels.locale = locale;
    }
    if (g_labels.loaded) return;
    for (int32_t i = 0; i < 24; i++)
        if (!NqSystemResources_GetText(kLabelIDs[i], g_labels.labels[i], kLabelBytes))
            g_labels.labels[i][0] = 0;
    g_labels.loaded = true;
}

} // namespace

const char* NqSoftKeys::GetStandardLabel(uint8_t intent) {
    if (intent < 1 || intent > 24) return "";
    load();
    return g_labels.labels[intent - 1];
}

void NqSoftKeys::ShutdownLabels() {
    g_labels.loaded = false;
    g_labels.locale = -1;
}
