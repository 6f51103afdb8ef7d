// The libraries served by the host: URL, WMLBrowser, Dialogs and WTAI only answer their request
// code (the arguments stay on the stack for the host).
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

// WTAI asks the user before every operation, so its calls are host requests too: the script
// waits for the answer and goes on with the operation's result.
const VMLibFunction kWtai[] = {
    {request<48>, 1, "makeCall"},
    {request<49>, 1, "sendDTMF"},
    {request<50>, 2, "addPBEntry"},
};
constexpr int32_t kWtaiCodes[] = {48, 49, 50};

} // namespace

const VMLibrary kVMUrlLibrary = {3, "URL", kUrl, uint16_t(sizeof kUrl / sizeof kUrl[0])};
const VMLibrary kVMBrowserLibrary = {4, "WMLBrowser", kBrowser, uint16_t(sizeof kBrowser / sizeof kBrowser[0])};
const VMLibrary kVMDialogsLibrary = {5, "Dialogs", kDialogs, uint16_t(sizeof kDialogs / sizeof kDialogs[0])};
const VMLibrary kVMWtaiLibrary = {512, "WTAPublic", kWtai, uint16_t(sizeof kWtai / sizeof kWtai[0])};

int32_t VMHostRequestCode(int32_t library, int32_t index) {
    const int32_t* codes = library == 3 ? kUrlCodes : library == 4 ? kBrowserCodes : library == 5 ? kDialogsCodes : library == 512 ? kWtaiCodes : nullptr;
    int32_t count = library == 3 ? 14 : library == 4 ? 7 : library == 5 ? 3 : library == 512 ? 3 : 0;
    return codes && index >= 0 && index < count ? codes[index] : 0;
}
