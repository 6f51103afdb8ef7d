// The language picker over the grid picker.
#include "browser/framework/widgets/NqLanguagePicker.h"

#include <cstdio>

#include "browser/framework/event/nq_event.h"
#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/resource/nq_locale.h"

namespace {
constexpr int32_t kMaxLanguages = 64;
} // namespace

NqLanguagePicker::NqLanguagePicker(const char* const* names, const int32_t* languages,
                                   int32_t count, NqEvent* reply)
    : NqGridPicker(names, count, reply, kLanguageParam),
      fLanguages(static_cast<int32_t*>(NqOperatorNew(sizeof(int32_t) * size_t(count > 0 ? count : 1)))),
      fCount(count > 0 ? count : 0) {
    for (int32_t i = 0; i < fCount; i++)
        fLanguages[i] = languages[i];
}

NqLanguagePicker::~NqLanguagePicker() {
    NqOperatorDelete(fLanguages);
}

int32_t NqLanguagePicker::cellCount(int32_t* width, int32_t* height) const {
    // Three names a row on the handset's screen.
    *width = 56 << 16;
    *height = 18 << 16;
    return fCount;
}

int32_t NqLanguagePicker::languageAt(int32_t index) const {
    return index >= 0 && index < fCount ? fLanguages[index] : -1;
}

void NqLanguagePicker::reply(int32_t index) {
    NqEvent* event = takeReply();
    if (!event) return;
    if (index >= 0 && index < fCount) event->addInt(kLanguageParam, fLanguages[index]);
    NqEvent::Post(event);
}

void NqLanguagePicker::Open(NqEvent* reply, const int32_t* languages, int32_t count,
                            int32_t current) {
    int32_t table[kMaxLanguages];
    if (!languages) {
        count = NqLocale::GetCount();
        if (count > kMaxLanguages) count = kMaxLanguages;
        for (int32_t i = 0; i < count; i++)
            table[i] = NqLocale::GetAt(i);
        languages = table;
    }
    if (count < 0) count = 0;
    if (count > kMaxLanguages) count = kMaxLanguages;
    // Each language by its display name, else by its number.
    NqString names[kMaxLanguages];
    const char* texts[kMaxLanguages];
    int32_t focus = 0;
    for (int32_t i = 0; i < count; i++) {
        if (!NqLocale::GetDisplayName(languages[i], &names[i]) || names[i].isEmpty()) {
            char number[16];
            snprintf(number, sizeof number, "%d", int(languages[i]));
            names[i].set(number);
        }
        texts[i] = names[i].text();
        if (languages[i] == current) focus = i;
    }
    Show(new NqLanguagePicker(texts, languages, count, reply), focus);
}
