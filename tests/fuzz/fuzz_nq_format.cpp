// The applications' format routines over any text: the first byte picks the routine and the
// placeholder letter, the rest is split at the first NUL into the text and a value. Results
// stay within their limits, hold no NUL inside, and the heap stays sound.
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/apps/common/NqFormatString.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
    NqSetCurrAppCtx(0);
    NqEvent_Start();
}

void sound(const NqString& s) {
    if (int32_t(strlen(s.text())) != s.length()) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 1) return 0;
    uint8_t pick = data[0];
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t nul = rest.find('\0');
    std::string text = rest.substr(0, nul);
    std::string value = nul == std::string::npos ? "" : rest.substr(nul + 1);
    value = value.substr(0, value.find('\0'));
    {
        NqString out;
        switch (pick % 3) {
        case 0: {
            // The letter is one of the text's own bytes or a plain one.
            char letter = (pick & 0x80) && !text.empty() ? text[size_t(pick) % text.size()] : 'n';
            NqString s(text.c_str());
            NqFormatString::Substitute(&s, letter, (pick & 0x40) ? nullptr : value.c_str());
            sound(s);
            break;
        }
        case 1:
            NqFormatString::FileNameFromUrl(&out, text.c_str());
            sound(out);
            if (out.length() > int32_t(text.size()) || strchr(out.text(), '/') ||
                strchr(out.text(), '\\') || !strcmp(out.text(), "..") || !strcmp(out.text(), "."))
                __builtin_trap();
            break;
        default: {
            uint32_t t = 0;
            for (size_t i = 0; i < value.size() && i < 4; i++)
                t = (t << 8) | uint8_t(value[i]);
            NqFormatString::FormatDate(&out, t, text.c_str(), pick & 0x40);
            sound(out);
            if (out.length() > NqFormatString::kMaxDate) __builtin_trap();
            break;
        }
        }
    }
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
