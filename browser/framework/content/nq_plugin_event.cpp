// Plug-in events and the plug-in view base.
#include "browser/framework/content/nq_plugin_event.h"

#include "browser/framework/core/nq_assert.h"

namespace {

constexpr char kParams[] = "gPluginParams";
constexpr char kAllowMultiSelect[] = "gAllowMultiSelect";
constexpr char kInitialSelection[] = "gInitialSelection";
constexpr char kURL[] = "gPluginURL";
constexpr char kURLBag[] = "gPlugURLStringBag";
constexpr char kTitle[] = "gPluginTitle";
constexpr char kError[] = "gPluginError";
constexpr char kDelegate[] = "skdelegate";
constexpr char kContext[] = "skcontext";

const char* name_of(uint16_t message) {
    switch (message) {
    case NqPluginEvent::kInitialSelection_Message: return kInitialSelection;
    case NqPluginEvent::kTitle_Message: return kTitle;
    case NqPluginEvent::kError_Message: return kError;
    default: return kURL;
    }
}

bool soft_key_delegate(void* context, NqEvent* event, int32_t argument) {
    return context && static_cast<NqPluginView*>(context)->handleSoftKey(event, argument);
}

} // namespace

bool NqSharedStringBag::get(int32_t index, NqString* out) const {
    if (index < 0 || index >= fBag.count()) return false;
    NqStringBag::Locker lock(fBag);
    int32_t length = 0;
    const char* text = lock.getAt(index, &length);
    if (!text) return false;
    out->setBytes(text, length);
    return true;
}

void NqPluginEvent::init(uint16_t message, uint32_t value, uint32_t target) {
    setSinkID(target);
    setFast16(message);
    setFast32(value);
}

NqPluginEvent::NqPluginEvent(uint16_t message, uint32_t value, NqMetaData* params, uint32_t target)
    : NqEvent(kPlugin, target) {
    init(message, value, target);
    if (params) addMetaData(kParams, params);
}

NqPluginEvent::NqPluginEvent(uint16_t message, int32_t mode, uint32_t target)
    : NqEvent(kPlugin, target) {
    NQ_ASSERT_MSG(message == kMode_Message, "message == kMode_Message");
    init(message, uint32_t(mode), target);
}

NqPluginEvent::NqPluginEvent(uint16_t message, const char* text, uint32_t target)
    : NqEvent(kPlugin, target) {
    NQ_ASSERT_MSG(message == kURL_Message || message == kPickURL_Message ||
                      message == kTitle_Message || message == kError_Message ||
                      message == kInitialSelection_Message,
                  "message == kURL_Message || message == kPickURL_Message || message == "
                  "kTitle_Message || message == kError_Message || message == "
                  "kInitialSelection_Message");
    init(message, 0, target);
    if (message == kInitialSelection_Message)
        NQ_ASSERT_MSG(text && *text, "gInitialSelection && *gInitialSelection");
    addString(name_of(message), text ? text : "");
    if (message == kPickURL_Message) {
        NqSharedStringBag* bag = new NqSharedStringBag;
        bag->fBag.addCString(text ? text : "", true);
        addRefCnt(kURLBag, bag);
        bag->Release();
    }
}

NqPluginEvent::NqPluginEvent(uint16_t message, NqSharedStringBag* urls, uint32_t target)
    : NqEvent(kPlugin, target) {
    NQ_ASSERT_MSG(message == kPickURL_Message, "message == kPickURL_Message");
    init(message, 0, target);
    NqString first;
    if (urls) urls->get(0, &first);
    addString(kURL, first.text());
    if (urls) addRefCnt(kURLBag, urls);
}

NqPluginEvent::NqPluginEvent(uint16_t message, uint32_t target) : NqEvent(kPlugin, target) {
    NQ_ASSERT_MSG(message == kBack_Message, "message == kBack_Message");
    init(message, 0, target);
}

NqPluginEvent::NqPluginEvent(uint16_t message, bool allow, uint32_t target)
    : NqEvent(kPlugin, target) {
    NQ_ASSERT_MSG(message == kMultiSelect_Message, "message == kMultiSelect_Message");
    init(message, 0, target);
    addBool(kAllowMultiSelect, allow);
}

NqPluginEvent::NqPluginEvent(uint16_t message, SoftKeyDelegate delegate, void* context)
    : NqEvent(kPlugin, 0) {
    NQ_ASSERT_MSG(message == kRegisterSoftKeyDelegate_Message,
                  "message == kRegisterSoftKeyDelegate_Message");
    init(message, 0, 0);
    addPtr(kDelegate, reinterpret_cast<void*>(delegate));
    addPtr(kContext, context);
}

int32_t NqPluginEvent::getMode() const {
    NQ_ASSERT_MSG(getMessage() == kMode_Message, "this->getMessage() == kMode_Message");
    return int32_t(getFast32());
}

const char* NqPluginEvent::getURL() const {
    NQ_ASSERT_MSG(getMessage() == kURL_Message || getMessage() == kPickURL_Message,
                  "this->getMessage() == kURL_Message || this->getMessage() == kPickURL_Message");
    return findString(kURL);
}

NqSharedStringBag* NqPluginEvent::getURLs() const {
    NQ_ASSERT_MSG(getMessage() == kPickURL_Message, "this->getMessage() == kPickURL_Message");
    auto* bag = static_cast<NqSharedStringBag*>(findRefCnt(kURLBag));
    if (bag) bag->AddRef();
    return bag;
}

const char* NqPluginEvent::getTitle() const {
    NQ_ASSERT_MSG(getMessage() == kTitle_Message, "this->getMessage() == kTitle_Message");
    return findString(kTitle);
}

const char* NqPluginEvent::getError() const {
    NQ_ASSERT_MSG(getMessage() == kError_Message, "this->getMessage() == kError_Message");
    return findString(kError);
}

const char* NqPluginEvent::getInitialSelection() const {
    NQ_ASSERT_MSG(getMessage() == kInitialSelection_Message,
                  "this->getMessage() == kInitialSelection_Message");
    return findString(kInitialSelection);
}

bool NqPluginEvent::getAllowMultiSelect() const {
    NQ_ASSERT_MSG(getMessage() == kMultiSelect_Message, "this->getMessage() == kMultiSelect_Message");
    bool allow = false;
    return findBool(kAllowMultiSelect, &allow) && allow;
}

bool NqPluginEvent::getParams(NqMetaData** out) const {
    NqMetaData* list = findMetaData(kParams);
    if (out) *out = list;
    return list != nullptr;
}

NqPluginEvent::SoftKeyDelegate NqPluginEvent::getSoftKeyDelegate() const {
    NQ_ASSERT_MSG(getMessage() == kRegisterSoftKeyDelegate_Message,
                  "this->getMessage() == kRegisterSoftKeyDelegate_Message");
    void* p = nullptr;
    if (!findPtr(kDelegate, &p)) {
        NQ_ASSERT_MSG(false, "false");
        return nullptr;
    }
    return reinterpret_cast<SoftKeyDelegate>(p);
}

void* NqPluginEvent::getSoftKeyContext() const {
    NQ_ASSERT_MSG(getMessage() == kRegisterSoftKeyDelegate_Message,
                  "this->getMessage() == kRegisterSoftKeyDelegate_Message");
    void* p = nullptr;
    return findPtr(kContext, &p) ? p : nullptr;
}

NqPluginEvent* NqPluginEvent::FromEvent(NqEvent* event) {
    return event && event->getType() == kPlugin ? static_cast<NqPluginEvent*>(event) : nullptr;
}

// --- the plug-in view ---

NqPluginView::NqPluginView(uint32_t flags) : NqView(flags) {}

bool NqPluginView::handleSoftKey(NqEvent*, int32_t) {
    return false;
}

bool NqPluginView::HandleEvent(NqEvent* event) {
    NqPluginEvent* e = NqPluginEvent::FromEvent(event);
    if (!e) return NqView::HandleEvent(event);
    if (e->getMessage() == NqPluginEvent::kParams_Message) {
        if (e->getValue() == 0) {
            NqMetaData* params = nullptr;
            e->getParams(&params);
            setParams(params);
        }
    } else if (e->getMessage() == NqPluginEvent::kMode_Message) {
        fMode = e->getMode();
    }
    return true;
}

void NqPluginView::send(NqPluginEvent* event) {
    NqEventSink::SendToListeners(this, event);
}

void NqPluginView::sendURL(const char* url) {
    NqPluginEvent e(NqPluginEvent::kURL_Message, url, 0u);
    send(&e);
}

void NqPluginView::sendTitle(const char* title) {
    NqPluginEvent e(NqPluginEvent::kTitle_Message, title, 0u);
    send(&e);
}

void NqPluginView::sendPickedURL(const char* url) {
    NqPluginEvent e(NqPluginEvent::kPickURL_Message, url, 0u);
    send(&e);
}

void NqPluginView::sendPickedURLs(NqSharedStringBag* urls) {
    NqPluginEvent e(NqPluginEvent::kPickURL_Message, urls, 0u);
    send(&e);
}

void NqPluginView::sendBack() {
    NqPluginEvent e(NqPluginEvent::kBack_Message, 0u);
    send(&e);
}

void NqPluginView::registerSoftKeyDelegate() {
    NqPluginEvent e(NqPluginEvent::kRegisterSoftKeyDelegate_Message, &soft_key_delegate,
                    static_cast<void*>(this));
    send(&e);
}
