// Picker requests and the URLs that reach the finder, read from any text: the bytes are parsed
// into a read-only DOM and its root read as an event description, whose picker parameters
// ("filter", "picktype", "allowMultiSelect", "initialSelection", "pickselectverb", "finderPick",
// "finderPickList") are read back whatever their kinds; every string parameter, and the bytes
// themselves, are checked as "file:" URLs: a path that is accepted must be absolute and free of
// "." and ".." components, backslashes and NULs. The heap must stay sound and nothing queued.
#include <cstdint>
#include <cstring>
#include <string>
#include <strings.h>

#include "browser/finder/NqFinder.h"
#include "browser/finder/NqFinderPicker.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/content/nq_content_service.h"
#include "browser/framework/content/nq_plugin_event.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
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

void check_url(const char* url) {
    NqString path;
    bool ok = NqContentServiceFilePath(url, &path);
    // Openable: a file: URL naming a file of the suite's, or any other scheme but the finder's
    // own services' and pickers'.
    bool other = url && *url && strncasecmp(url, "file:", 5) != 0 && !NqFinder::IsOwnServiceURL(url);
    if (NqFinder::IsOpenableURL(url) != (ok || other)) __builtin_trap();
    if (!ok) {
        if (!path.isEmpty()) __builtin_trap();
        return;
    }
    std::string p(path.text(), size_t(path.length()));
    if (p.empty() || p[0] != '/' || p.back() == '/') __builtin_trap();
    if (p.find('\\') != std::string::npos || p.size() != strlen(path.text())) __builtin_trap();
    std::string padded = p + "/";
    if (padded.find("/./") != std::string::npos || padded.find("/../") != std::string::npos ||
        padded.find("//") != std::string::npos)
        __builtin_trap();
}

void read_picker(const NqEvent* e) {
    int32_t v = NqFinderPicker::GetPickType(e) ^ int32_t(NqFinderPicker::GetAllowMultiSelect(e));
    NqString initial;
    if (NqFinderPicker::GetInitialSelection(e, &initial)) check_url(initial.text());
    if (NqRefCnt* f = NqFinderPicker::GetFilter(e)) f->Release();
    if (NqRefCnt* verb = NqFinderPicker::GetSelectVerb(e)) verb->Release();
    if (const char* pick = NqFinderPicker::GetPick(e)) check_url(pick);
    if (NqSharedStringBag* bag = NqFinderPicker::GetPickList(e)) bag->Release();
    NqEvent::ParamIterator it(*e);
    NqEvent::ParamKind kind;
    while (const char* name = it.Next(&kind))
        if (const char* s = e->findString(name)) check_url(s);
    (void)v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    {
        std::string text(reinterpret_cast<const char*>(data), size);
        check_url(text.c_str());
        NqRODom dom(text.data(), int32_t(size), nullptr, true);
        if (dom.valid()) {
            NqEvent* e = NqEvent::FromXML(&dom, dom.getRootNode());
            if (e) {
                read_picker(e);
                delete e;
            }
        }
    }
    if (gMsgCount != 0) __builtin_trap();
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
