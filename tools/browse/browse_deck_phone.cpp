// browse deck's phone and card events: the device layer's recorder, the WTAI results and each
// card event run printed, page targets of the phone handed to the engine (which asks the user
// first), and the yes/no answer step.
#include <cstdio>
#include <string>
#include <vector>

#include "browser/engine/browser/dialog/nav_dialog.h"
#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/browser/wtai/wtai.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/klvn/devlayer/devlayer_standin.h"
#include "tools/browse/browse_verbs.h"

namespace {

void print_phone(const char* line) {
    printf("T phone %s\n", line);
}

void print_result(WtaiFunction function, int32_t result) {
    printf("T wtai %s %d\n", WtaiFunctionName(function), int(result));
}

// The engine's clock once a clock step ran: it stands where the device's stood then and moves
// only by the steps.
bool gFakeClock;
uint32_t gFakeMs;

uint32_t fake_ms() {
    return gFakeMs;
}

void print_event(const char* card, const char* event) {
    printf("T event %s %s\n", card, event);
}

} // namespace

void browse_phone_start() {
    dev_standin_set_phone_printer(print_phone);
    WtaiSetResultListener(print_result);
    NavSetCardEventListener(print_event);
}

void browse_phone_stop() {
    if (gFakeClock) TimerSetClocks(nullptr, nullptr);
    gFakeClock = false;
    dev_standin_set_phone_printer(nullptr);
    WtaiSetResultListener(nullptr);
    NavSetCardEventListener(nullptr);
}

bool browse_phone_target(NqMID* ctx, const std::string& url) {
    if (url.compare(0, 4, "tel:") && url.compare(0, 10, "wtai://wp/")) return false;
    WtaiUrlDispatch(ctx, url.c_str());
    return true;
}

bool browse_phone_answer(const std::vector<std::string>& words) {
    if (words.size() != 1 || (words[0] != "yes" && words[0] != "no")) return false;
    if (!DialogComplete(words[0] == "yes" ? 1 : 0, nullptr, 0)) printf("no dialog\n");
    return true;
}

void browse_clock_prepare(const std::vector<std::string>& script) {
    for (const auto& line : script)
        if (!line.compare(0, 6, "clock ") && !gFakeClock) {
            gFakeMs = DevGetMilliseconds();
            gFakeClock = true;
            TimerSetClocks(fake_ms, nullptr);
        }
}

bool browse_clock_step(const std::vector<std::string>& words) {
    if (words.size() != 1 || words[0].empty() ||
        words[0].find_first_not_of("0123456789") != std::string::npos)
        return false;
    if (!gFakeClock) {
        gFakeMs = DevGetMilliseconds();
        gFakeClock = true;
        TimerSetClocks(fake_ms, nullptr);
    }
    gFakeMs += uint32_t(std::stoul(words[0]));
    TimerFire();
    return true;
}
