// The T9 languages set up for the predictive inputers, and the inputers' factory with its
// registration at the services' first level.
#include "browser/framework/core/init_object.h"
#include "ruda/klvn/devlayer/dev_input.h"
#include "ruda/klvn/devlayer/input/dev_t9_core.h"
#include "ruda/klvn/devlayer/input/nq_text_inputer_t9.h"

namespace {

bool g_long_press_clears_word;

bool chinese(int32_t language) {
    return language >= 57 && language <= 59;
}

class T9InputerRegistration : public NqInitObject {
  public:
    T9InputerRegistration() : NqInitObject(kFirstNonCoreService) {}
    void Init() override { NqTextInputer::RegisterFactory(DevCreateT9Inputer); }
    void Terminate() override { NqTextInputer::UnregisterFactory(DevCreateT9Inputer); }
};
T9InputerRegistration g_registration;

} // namespace

NqTextInputer* DevCreateT9Inputer(NqTextEditView* field, int32_t kind, int32_t, int32_t language) {
    if (kind != NqTextInputer_T9::kKind) return nullptr;
    if (chinese(language)) language = 4;
    // T9 is taken before anything is allocated: a refusal throws with nothing to undo.
    NqTextInputer::AcquireT9(language);
    return new NqTextInputer_T9(field, language);
}

int32_t DevT9SetLanguage(int32_t language) {
    uint16_t t9 = DevT9LanguageOf(language);
    uint8_t* udb = nullptr;
    if (!DevT9Hooks.openUserDatabase || DevT9Hooks.openUserDatabase(&udb) != 0) return 0;
    if (!chinese(language)) {
        uint32_t status = DevT9CoreInitAlphabetic(t9, udb, kT9UdbSize);
        if (status != 1) status = DevT9CoreInitAlphabetic(kDevT9DefaultLanguage, udb, kT9UdbSize);
        return int32_t(status);
    }
    uint32_t status = DevT9CoreInitChinese(language == 57 ? 516 : 260, udb, udb ? 1024 : 0, 9);
    if (status != 1 && DevT9Hooks.freeUserDatabase) DevT9Hooks.freeUserDatabase();
    return int32_t(status);
}

void DevT9Shutdown() {
    DevT9CoreShutdown();
}

void DevT9SetLongPressClearsWord(bool on) {
    g_long_press_clears_word = on;
}

bool DevT9LongPressClearsWord() {
    return g_long_press_clears_word;
}
