// The script bridge over any input: the first part a call text given to WmlsPrepareCall and the
// bridge, the rest the constants and the code of a unit built from the bytecode format (so the
// validator lets most through) whose requests the bridge serves. Fetches are answered with the
// unit itself, a string or a failure, dialogs with yes, no or a text, all chosen by the input;
// every run ends within its steps (the slice limit), and ending it gives every machine back.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/script/script_bridge.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/wmlsvm/wmlsvm.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/engine/script/script_unit.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

// The engine's memory and the context, as small as the bridge needs them.
NqMID* GlueMemAlloc(int32_t size, int32_t) {
    NqMID* m = NqMidAlloc(size < 0 ? 0 : size, 3);
    if (m && size > 0) {
        std::memset(NqMidLock(m), 0, size_t(size));
        NqMidUnlock(m);
    }
    return m;
}
void* GlueMemLock(NqMID* mid) {
    return mid ? NqMidLock(mid) : nullptr;
}
void GlueMemUnlock(NqMID* mid) {
    if (mid) NqMidUnlock(mid);
}
void* GlueMemFixPtr(NqMID* mid) {
    return mid ? NqMidLock(mid) : nullptr;
}
void GlueMemRetain(NqMID* mid) {
    if (mid) NqMidRef(mid);
}
void GlueMemRelease(NqMID* mid) {
    if (mid) NqMidUnref(mid);
}
void GlueMemFree(NqMID* mid) {
    if (!mid) return;
    while (NqMidGetLocks(mid))
        NqMidUnlock(mid);
    NqMidDelete(mid);
}
NqMID* GlueMemNewFromBytes(const void* bytes, int32_t count) {
    NqMID* m = GlueMemAlloc(count, 0);
    if (m && count > 0) {
        std::memcpy(NqMidLock(m), bytes, size_t(count));
        NqMidUnlock(m);
    }
    return m;
}
int32_t GlueGetMIDSize(NqMID* mid) {
    return mid ? NqMidGetSize(mid) : 0;
}
void TVWakeApplication() {}
void TVRandomFill(uint8_t* buffer, int32_t count) {
    std::memset(buffer, 0x5A, size_t(count));
}
void EngineStandinLog(const char*, ...) {}

namespace {
NavContext gContext;
NqMID* gVars;
int32_t gGoes;
} // namespace

NavContext* NavContextLock(NqMID*) {
    return &gContext;
}
void NavContextUnlock(NqMID*) {}
int32_t NavContextIsLoading(NqMID*) {
    return 0;
}
NqMID* NavContextGetUrl(NqMID*) {
    return word_ptr<NqMID>(gContext.slave.result.responseUriMID);
}
void NavSetVariable(NqMID*, const char* name, const char* value) {
    gVars = VarsSetValueStr(gVars, name, value);
    gContext.slave.currentVarsMID = ptr_word(gVars);
}
void NavTaskStart(NqMID*, int32_t, NqMID* url, NqMID*) {
    gGoes += url != nullptr;
}
bool BrowserVarNameValid(const char* name, int32_t length) {
    if (length <= 0 || !(std::isalpha(uint8_t(name[0])) || name[0] == '_')) return false;
    for (int32_t i = 1; i < length; i++)
        if (!std::isalnum(uint8_t(name[i])) && name[i] != '_') return false;
    return true;
}
bool BrowserFieldTextValid(const char* text, int32_t length) {
    for (int32_t i = 0; i < length; i++)
        if (uint8_t(text[i]) < 32 && text[i] != '\t' && text[i] != '\n' && text[i] != '\r')
            return false;
    return true;
}
int32_t BrowserUrlIsInternal(const char* url) {
    return url && !std::strncmp(url, "internal:", 9);
}
NqMID* WBXMLGetAttributeValueMID(WBXMLDoc*, WBXMLDesc, const char*) {
    return nullptr;
}

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

struct Input {
    const uint8_t* p;
    size_t n;
    uint8_t next() {
        if (!n) return 0;
        n--;
        return *p++;
    }
};

Input gIn;
std::vector<uint8_t> gUnit;
std::string gPending; // the accept of a fetch to answer

void fetch(NqMID*, const char*, const char* accept) {
    gPending = accept;
}

void dialog(NqMID*, int32_t, NqMID*) {}

const ScriptHost kHost{fetch, dialog, nullptr, nullptr, nullptr, nullptr};

void answer() {
    if (NavScriptDialogOpen()) {
        static const char* const kAnswers[] = {
            "internal:WMLS:dialog-alert-input", "internal:WMLS:dialog-confirm-input+Y",
            "internal:WMLS:dialog-confirm-input+N", "internal:WMLS:dialog-prompt-input+a%2Cb%00c"};
        NavScriptDialogUrl(kAnswers[gIn.next() % 4]);
    }
    if (!gPending.empty() || gIn.n % 3 == 0) {
        std::string accept = gPending;
        gPending.clear();
        switch (gIn.next() % 4) {
        case 0:
            NavScriptOnReply(accept.c_str(), gUnit.data(), int32_t(gUnit.size()));
            break;
        case 1:
            NavScriptOnReply(accept.c_str(), reinterpret_cast<const uint8_t*>("text"), 4);
            break;
        case 2:
            NavScriptOnReply("text/html", reinterpret_cast<const uint8_t*>("<p/>"), 4);
            break;
        default:
            NavScriptOnError(gIn.next());
            break;
        }
    }
}

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
    VMHeapInit();
    NavScriptSetHost(&kHost);
    static const char kPage[] = "http://a.example/dir/page.wml";
    gContext.slave.result.responseUriMID = ptr_word(GlueMemNewFromBytes(kPage, sizeof kPage));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    size_t callLength = nul ? size_t(nul - data) : size;
    std::string call(reinterpret_cast<const char*>(data), callLength);
    gIn = Input{data + callLength + (nul ? 1 : 0), size - callLength - (nul ? 1 : 0)};
    // The unit: three constants from the input, then its code; two functions of 0 and 2 params.
    TestUnit u;
    u.add("http://a.example/lib.wmlsc");
    for (int i = 0; i < 3; i++) {
        std::string c;
        for (uint8_t k = gIn.next() % 12; k > 0; k--)
            c += char(gIn.next());
        u.add(c);
    }
    if (gIn.next() & 1) u.domain = "a.example";
    if (gIn.next() & 1) u.path = "/dir";
    std::vector<uint8_t> code;
    for (uint8_t k = gIn.next() % 64; k > 0 && gIn.n; k--)
        code.push_back(gIn.next());
    code.push_back(0x3B);
    u.functions.push_back({"f", 0, 2, code});
    u.functions.push_back({"g", 2, 1, code});
    gUnit = u.bytes();
    int32_t free0 = VMHeapLargestFree();
    // The call text alone on a machine of its own.
    WmlsVM* vm = VMCreate(kScriptBudget);
    WmlsUnit* unit = nullptr;
    if (vm && VMLoadUnit(vm, gUnit.data(), int32_t(gUnit.size()), &unit) == kVMOk)
        WmlsPrepareCall(unit, call.c_str());
    if (vm) VMDestroy(vm);
    check(VMHeapLargestFree() == free0);
    // The whole bridge.
    NavScriptStart(nullptr, "http://a.example/dir/s.wmlsc", gUnit.data(), int32_t(gUnit.size()),
                   callLength ? call.c_str() : nullptr);
    for (int32_t step = 0; step < 3 * kScriptSliceLimit && NavScriptRunning(); step++) {
        if (NavScriptStep()) answer();
        if (step % 50 == 49) NavScriptNoteKey(); // now and then a key, as a user would press
    }
    if (NavScriptRunning()) NavScriptEnd(1);
    check(!NavScriptRunning());
    check(VMHeapLargestFree() == free0);
    if (gVars) GlueMemRelease(gVars);
    gVars = nullptr;
    gContext.slave.currentVarsMID = 0;
    return 0;
}
