// The libraries served by the host: URL, WMLBrowser and Dialogs only answer their request code
// (the arguments stay on the stack for the host); WTAI calls the phone operations.
#include "browser/engine/browser/wtai/wtai.h"
#include "browser/engine/wmlsvm/vm_internal.h"
#include "browser/engine/wmlsvm/vmlib.h"

namespace {

template <int Code>
int32_t request(WmlsVM*) {
    return Code;
}

const VMLibFunction kUrl[] = {
    {request<10>, 1, "isValid"},       {request<11>, 1, "getScheme"},
    {request<12>, 1, "getHost"},       {request<14>, 1, "getPort"},
    {request<15>, 1, "getPath"},       {request<17>, 1, "getParameters"},
    {request<18>, 1, "getQuery"},      {request<19>, 1, "getFragment"},
    {request<16>, 0, "getBase"},       {request<44>, 0, "getReferer"},
    {request<45>, 2, "resolve"},       {request<46>, 1, "escapeString"},
    {request<47>, 1, "unescapeString"}, {request<13>, 2, "loadString"},
};
constexpr int32_t kUrlCodes[] = {10, 11, 12, 14, 15, 17, 18, 19, 16, 44, 45, 46, 47, 13};

const VMLibFunction kBrowser[] = {
    {request<5>, 1, "getVar"},  {request<6>, 2, "setVar"},      {request<8>, 1, "go"},
    {request<9>, 0, "prev"},    {request<7>, 0, "newContext"},  {request<28>, 0, "getCurrentCard"},
    {request<27>, 0, "refresh"},
};
constexpr int32_t kBrowserCodes[] = {5, 6, 8, 9, 7, 28, 27};

const VMLibFunction kDialogs[] = {
    {request<4>, 2, "prompt"},
    {request<3>, 3, "confirm"},
    {request<2>, 1, "alert"},
};
constexpr int32_t kDialogsCodes[] = {4, 3, 2};

// Text of a WTAI argument (a string, or any value through VMToString when convert), at most 99
// octets; false when it is not a string and may not be converted.
int32_t wtai_text(WmlsVM* vm, const StackElement& v, bool convert, char* out, bool* ok) {
    *ok = false;
    out[0] = 0;
    if (VMType(v) == kVMTypeString) {
        VMStringCopyOut(VMStorage(vm, v), out, 100);
        *ok = true;
    } else if (convert) {
        uint8_t* s = nullptr;
        int32_t status = VMToString(vm, v, &s);
        if (status != kVMOk) return status;
        VMStringCopyOut(s, out, 100);
        VMHeapFree(vm, s);
        *ok = true;
    }
    return kVMOk;
}

StackElement wtai_result(WmlsVM* vm, int32_t code) {
    StackElement r;
    if (code == 0) VMMakeEmptyString(vm, &r);
    else if (code == -200) r = VMMakeInvalid();
    else r = VMMakeInteger(code);
    return r;
}

int32_t wtai_one(WmlsVM* vm, int32_t (*op)(const char*)) {
    StackElement a[1];
    int32_t s = VMStackGetArgs(vm, a, 1);
    if (s != kVMOk) return s;
    char text[100];
    bool ok;
    wtai_text(vm, a[0], false, text, &ok);
    return VMLibResult(vm, a, ok ? wtai_result(vm, op(text)) : VMMakeInteger(-1), 1);
}

int32_t wtai_make_call(WmlsVM* vm) {
    return wtai_one(vm, WtaiScriptMakeCall);
}

int32_t wtai_send_dtmf(WmlsVM* vm) {
    return wtai_one(vm, WtaiScriptSendDtmf);
}

int32_t wtai_add_pb_entry(WmlsVM* vm) {
    StackElement a[2];
    int32_t s = VMStackGetArgs(vm, a, 2);
    if (s != kVMOk) return s;
    char number[100], name[100];
    bool ok;
    if ((s = wtai_text(vm, a[1], true, number, &ok)) != kVMOk) return s;
    if ((s = wtai_text(vm, a[0], true, name, &ok)) != kVMOk) return s;
    return VMLibResult(vm, a, wtai_result(vm, WtaiScriptAddPhoneBookEntry(number, name)), 2);
}

const VMLibFunction kWtai[] = {
    {wtai_make_call, 1, "makeCall"},
    {wtai_send_dtmf, 1, "sendDTMF"},
    {wtai_add_pb_entry, 2, "addPBEntry"},
};

} // namespace

const VMLibrary kVMUrlLibrary = {3, "URL", kUrl, uint16_t(sizeof kUrl / sizeof kUrl[0])};
const VMLibrary kVMBrowserLibrary = {4, "WMLBrowser", kBrowser, uint16_t(sizeof kBrowser / sizeof kBrowser[0])};
const VMLibrary kVMDialogsLibrary = {5, "Dialogs", kDialogs, uint16_t(sizeof kDialogs / sizeof kDialogs[0])};
const VMLibrary kVMWtaiLibrary = {512, "WTAPublic", kWtai, uint16_t(sizeof kWtai / sizeof kWtai[0])};

int32_t VMHostRequestCode(int32_t library, int32_t index) {
    const int32_t* codes = library == 3 ? kUrlCodes : library == 4 ? kBrowserCodes : library == 5 ? kDialogsCodes : nullptr;
    int32_t count = library == 3 ? 14 : library == 4 ? 7 : library == 5 ? 3 : 0;
    return codes && index >= 0 && index < count ? codes[index] : 0;
}
