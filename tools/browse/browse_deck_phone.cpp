// browse deck's phone and card events: the device layer's recorder, the WTAI results and each
// card event run printed, page targets of the phone handed to the engine (which asks the user
// first), and the yes/no answer step.
#include <cstdio>
#include <string>
#include <vector>

#include "browser/engine/browser/dialog/nav_dialog.h"
#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/wtai/wtai.h"
#include "ruda/klvn/devlayer/devlayer_standin.h"
#include "tools/browse/browse_verbs.h"

namespace {

void print_phone(const char* line) {
    printf("T phone %s\n", line);
}

void print_result(WtaiFunction function, int32_t result) {
    printf("T wtai %s %d\n", WtaiFunctionName(function), int(result));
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
