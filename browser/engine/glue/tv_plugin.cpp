// The glue's plug-in instances: content collected as it arrives, the service request for the
// MIME type, the factory's answer started as an inline view, background audio or an executing
// service, and release deferred while the service's answer is outstanding.
#include "browser/engine/glue/tv_plugin.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/engine/glue/tv_plugin_content.h"
#include "browser/engine/plugin/plugin.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/audio/NqAudioProxy.h"
#include "browser/framework/audio/NqAudioView.h"
#include "browser/framework/content/nq_plugin_event.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/view/NqView.h"
#include "ruda/arm/cpu.h"

const char kTVPluginFactory[] = "gPluginFactory";
const char kTVPluginBufferName[] = "gPluginBuffer";
const char kTVPluginProperties[] = "gPluginProperties";
int32_t gNqBackgroundAudioCount = 0;

namespace {

constexpr uint16_t kReplyEvent = 4;
constexpr int32_t kMaxInstances = 64;
TVPluginInstance* g_instances[kMaxInstances];
int32_t g_alive = 0;

void remember(TVPluginInstance* p) {
    for (auto& slot : g_instances)
        if (!slot) {
            slot = p;
            break;
        }
    g_alive++;
}

void forget(TVPluginInstance* p) {
    for (auto& slot : g_instances)
        if (slot == p) slot = nullptr;
    g_alive--;
}

bool known(const TVPluginInstance* p) {
    if (!p) return false;
    for (auto* slot : g_instances)
        if (slot == p) return true;
    return false;
}

} // namespace

// --- content -----------------------------------------------------------------------------------

TVPluginBuffer::~TVPluginBuffer() {
    for (int32_t i = 0; i < fCount; i++)
        GlueMemRelease(fHandles[i]);
    free(fHandles);
}

void TVPluginBuffer::append(NqMID* data) {
    if (!data || fClosed) return;
    if (fSource) {
        fSource->writeHandle(data);
        return;
    }
    if (fCount == fCapacity) {
        int32_t capacity = fCapacity ? fCapacity * 2 : 4;
        auto* grown = static_cast<NqMID**>(realloc(fHandles, sizeof(NqMID*) * size_t(capacity)));
        if (!grown) return;
        fHandles = grown;
        fCapacity = capacity;
    }
    GlueMemRetain(data);
    fHandles[fCount++] = data;
    if (fSeekable) fSeekable->dataArrived();
}

void TVPluginBuffer::close() {
    fClosed = true;
    if (fSource) fSource->finish();
    if (fSeekable) fSeekable->closed();
}

int32_t TVPluginBuffer::size() const {
    int32_t n = 0;
    for (int32_t i = 0; i < fCount; i++)
        n += GlueGetMIDSize(fHandles[i]);
    return n;
}

int32_t TVPluginBuffer::tell() const {
    int32_t n = fBlockOffset;
    for (int32_t i = 0; i < fIndex && i < fCount; i++)
        n += GlueGetMIDSize(fHandles[i]);
    return n;
}

int32_t TVPluginBuffer::seek(int32_t offset, int32_t origin) {
    int32_t total = size();
    int64_t want = offset;
    if (origin == 1) want += tell();
    if (origin == 2) want += total;
    bool outside = want < 0 || want > total;
    int32_t at = want < 0 ? 0 : want > total ? total : int32_t(want);
    fIndex = 0;
    fBlockOffset = at;
    while (fIndex < fCount && fBlockOffset >= GlueGetMIDSize(fHandles[fIndex]) &&
           fIndex + 1 < fCount) {
        fBlockOffset -= GlueGetMIDSize(fHandles[fIndex]);
        fIndex++;
    }
    NQ_ASSERT(tell() == at);
    return outside ? -1 : at;
}

int32_t TVPluginBuffer::read(void* buffer, int32_t length) {
    if (!buffer) {
        NqAssertFailed("buffer != nil", __FILE__, __LINE__);
        return 0;
    }
    int32_t copied = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (copied < length && fIndex < fCount) {
        int32_t have = GlueGetMIDSize(fHandles[fIndex]) - fBlockOffset;
        if (have <= 0) {
            if (fIndex + 1 >= fCount) break;
            fIndex++;
            fBlockOffset = 0;
            continue;
        }
        int32_t n = have < length - copied ? have : length - copied;
        memcpy(out + copied,
               static_cast<const uint8_t*>(NqMidGetPtr(fHandles[fIndex])) + fBlockOffset,
               size_t(n));
        copied += n;
        fBlockOffset += n;
    }
    return copied;
}

// --- the instance --------------------------------------------------------------------------------

TVPluginInstance::TVPluginInstance() {
    remember(this);
}

TVPluginInstance::~TVPluginInstance() {
    destroy();
    forget(this);
}

void TVPluginInstance::destroy() {
    if (fBuffer) fBuffer->Release();
    fBuffer = nullptr;
    if (fPlugin) {
        if (NqView* parent = fPlugin->getParent()) parent->removeChild(fPlugin);
        fPlugin->Release();
    }
    fPlugin = nullptr;
    if (fFactory) fFactory->Release();
    fFactory = nullptr;
    if (fAudio) {
        fAudio->stop(0, 0);
        fAudio->Release();
        fAudio = nullptr;
        NQ_ASSERT(gNqBackgroundAudioCount > 0);
        if (gNqBackgroundAudioCount > 0) gNqBackgroundAudioCount--;
    }
}

void TVPluginInstance::launch() {
    NQ_ASSERT(!fWaitingForResponse);
    const char* service = fMimeType.text();
    uint32_t flags = ContentTypeGetFlags(ContentTypeFromString(service));
    if (fPluginType == kUnknown) {
        if (flags & 0x1000)
            fPluginType = kInline;
        else if (flags & 0x800)
            fPluginType = kExecute;
    }
    bool reply = fPluginType == kInline || fPluginType == kBackgroundAudio ||
                 fPluginType == kDirectNavigation;
    NqEvent* response = reply ? new NqEvent(kReplyEvent, getSinkID()) : nullptr;
    auto* request = new NqServiceEvent(NqServiceEvent::kRequest, response, 0, 0);
    request->setContentLength(fContentLength);
    if (!fUrl.isEmpty()) request->setURL(fUrl.text());
    request->addRefCnt(kTVPluginBufferName, fBuffer);
    // The same bytes as a content object, for a service that reads them through a source.
    auto* content = new TVPluginContent(getSinkID(), service, fBuffer, fContentLength, fProperties);
    request->addRefCnt(kTVPluginContentName, content);
    content->Release();
    request->addMetaData(kTVPluginProperties, new NqMetaData(fProperties));
    request->addString("gPluginMimeType", service);
    fRequestSent = true;
    if (reply) fWaitingForResponse = true;
    if (!NqService::Dispatch(service, request)) {
        // Refused at once: no answer will come, so nothing waits for one (the instance stays
        // inert until released).
        delete request->getResponse();
        delete request;
        fWaitingForResponse = false;
    }
}

void TVPluginInstance::writeData(NqMID* data) {
    if (fBuffer) fBuffer->append(data);
}

void TVPluginInstance::endData() {
    if (!fBuffer) return;
    fBuffer->close();
    if (fRequestSent) {
        fBuffer->Release(); // the request holds its own reference
        fBuffer = nullptr;
    }
}

bool TVPluginInstance::HandleEvent(NqEvent* event) {
    if (event->getType() == kReplyEvent) {
        NQ_ASSERT(fFactory == nullptr);
        NQ_ASSERT(fWaitingForResponse);
        auto* factory = static_cast<TVPluginFactory*>(event->findRefCnt(kTVPluginFactory));
        if (factory && !fFactory) {
            fFactory = factory;
            fFactory->AddRef();
        }
        fWaitingForResponse = false;
        if (fInteraction) fInteraction = 0;
        if (fReleased) {
            Release(); // the reference that waited for this answer
            return true;
        }
        onFactory();
        return true;
    }
    if (event->getType() == NqPluginEvent::kPlugin) {
        // The engine finds the object by the instance its record holds.
        BrowserPostEvent(129, ptr_word(this));
        return true;
    }
    return NqEventSink::HandleEvent(event);
}

void TVPluginInstance::onFactory() {
    if (!fFactory) return;
    NQ_ASSERT(fLaunched == false);
    switch (fPluginType) {
    case kInline:
        fPlugin = fFactory->view();
        fLaunched = true;
        if (fWidth > 0 || fFullView) showView();
        break;
    case kExecute:
    case kDirectNavigation:
        if (fFactory->flags() & TVPluginFactory::kExecute_Flag)
            fFactory->execute(fBuffer, &fProperties);
        fLaunched = true;
        break;
    case kBackgroundAudio:
        if (fShown) startAudio();
        break;
    }
    if (fFocusPending) setFocus(fPendingFocus);
}

void TVPluginInstance::showView() {
    if (!fPlugin) return;
    fPlugin->setVisible(true);
    if (fFullView) {
        int16_t w = 0, h = 0;
        TVDrawGetViewSize(&w, &h);
        fPlugin->setBoundsPixels(0, 0, w, h);
    } else {
        fPlugin->setBoundsPixels(fX, fY, fWidth, fHeight);
    }
    if (!fPlugin->getParent())
        if (NqView* page = TVDrawPageView()) page->addChild(fPlugin, -1);
    NqEventSink::AddListener(fPlugin, this);
    NqEvent::Post(new NqPluginEvent(NqPluginEvent::kParams_Message, 0u, new NqMetaData(fProperties),
                                    fPlugin->getSinkID()));
}

void TVPluginInstance::startAudio() {
    if (!fFactory || !(fFactory->flags() & TVPluginFactory::kAudio_Flag) || fAudio) return;
    NQ_ASSERT(fPluginType == kBackgroundAudio);
    // Sound only while "browser:disable.sound" is off.
    if (BrowserConfigGetBool("browser:disable.sound")) return;
    fAudio = fFactory->audioPlayer();
    if (!fAudio) return;
    if (const char* v = fProperties.findString("volume", nullptr)) {
        fVolume = !strcasecmp(v, "middle") ? 0x8000
                  : !strcasecmp(v, "low")  ? 0x4000
                  : !strcmp(v, "0")        ? 0
                                           : 0xFFFF;
        fAudio->setVolume(fVolume, 0);
    }
    if (const char* v = fProperties.findString("loop", nullptr)) {
        char* end = nullptr;
        long n = strtol(v, &end, 10);
        if (!strcasecmp(v, "infinite") || (end != v && !*end && n == -1))
            fRepeats = -1;
        else if (end != v && !*end && n > 1)
            fRepeats = int32_t(n - 1);
        if (fRepeats) NqAudioView::SetLoop(fAudio, fRepeats);
    }
    if (gNqBackgroundAudioCount == 0) {
        fAudio->play(0, 0);
        fAudioStarted = true;
    }
    gNqBackgroundAudioCount++;
    if (fPlugin) showView();
    fLaunched = true;
}

void TVPluginInstance::setBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (fPluginType != kInline && fPluginType != kBackgroundAudio) return;
    fX = int16_t(x), fY = int16_t(y), fWidth = int16_t(width), fHeight = int16_t(height);
    if (fLaunched && fPlugin)
        showView();
    else if (fFactory && fPluginType == kInline && !fLaunched)
        onFactory();
}

void TVPluginInstance::getSize(int16_t* width, int16_t* height) {
    *width = *height = 0;
    if (fPlugin) {
        NqSize size{}, available{};
        if (fPlugin->getPreferredSize(&size, &available)) {
            *width = int16_t((size.fWidth + 0x8000) >> 16);
            *height = int16_t((size.fHeight + 0x8000) >> 16);
            return;
        }
    }
    if (fFullView) {
        TVDrawGetViewSize(width, height);
        return;
    }
    if (fPlugin) {
        *width = fWidth;
        *height = fHeight;
    }
}

void TVPluginInstance::setFocus(int32_t focus) {
    if (focus == 1) {
        if (fPlugin && fPlugin->canFocus()) {
            fPlugin->takeFocus(true);
            fFocusPending = false;
        } else {
            fFocusPending = true;
            fPendingFocus = 1;
        }
    } else {
        fFocusPending = false;
    }
}

void TVPluginInstance::activate() {
    if (fPluginType == kBackgroundAudio) {
        if (fAudio) {
            if (fAudio->isPlaying(0, 0))
                fAudio->stop(0, 0);
            else
                fAudio->play(0, 0);
        } else if (fFactory) {
            startAudio();
        }
        return;
    }
    if (fPlugin) {
        NqEvent::Post(new NqPluginEvent(NqPluginEvent::kMode_Message, 1u,
                                        new NqMetaData(fProperties), fPlugin->getSinkID()));
        return;
    }
    if (fPluginType == kUnknown) fPluginType = kExecute;
    if (fFactory && !fLaunched && (fFactory->flags() & TVPluginFactory::kExecute_Flag)) {
        fFactory->execute(fBuffer, &fProperties);
        fLaunched = true;
    }
}

void TVPluginInstance::stop() {
    fShown = false;
    bool wasPlaying = fAudio && fAudio->isPlaying(0, 0);
    if (fAudio) fAudio->stop(0, 0);
    if (fPlugin) fPlugin->setVisible(false);
    if (!wasPlaying && fPlugin)
        NqEvent::Post(
            new NqPluginEvent(NqPluginEvent::kMode_Message, 2u, nullptr, fPlugin->getSinkID()));
}

void TVPluginInstance::hide() {
    stop();
}

void TVPluginInstance::show() {
    fShown = true;
    if (fPlugin) showView();
    if (fFocusPending) setFocus(fPendingFocus);
    if (fPluginType == kBackgroundAudio && fFactory && !fAudio) startAudio();
}

void TVPluginInstance::release() {
    if (fReleased) return; // a second release changes nothing
    fReleased = true;
    stop();
    if (fWaitingForResponse) return; // destroyed once the answer has been handled
    Release();
}

// --- the host's operations ---------------------------------------------------------------------

TVPluginInstance* TVPluginFromHandle(uint32_t instance) {
    auto* p = word_ptr<TVPluginInstance>(instance);
    if (!instance) NqAssertFailed("handle", __FILE__, __LINE__);
    return known(p) && !p->fReleased ? p : nullptr;
}

TVPluginInstance* TVPluginAt(int32_t index) {
    int32_t n = 0;
    for (auto* slot : g_instances)
        if (slot && !slot->fReleased && n++ == index) return slot;
    return nullptr;
}

int32_t tv_plugin_instances_alive() {
    return g_alive;
}

bool TVPluginIsSupported(const char* mimeType, int32_t* kind) {
    if (!mimeType || !strcasecmp(mimeType, "text/html")) return false;
    if (!NqService::IsRegistered(mimeType)) return false;
    if (kind) *kind = ContentTypeGetFlags(ContentTypeFromString(mimeType)) & 0x1000 ? 0 : 1;
    return true;
}

uint32_t TVPluginNew(int32_t length, const char* mimeType, const char* url,
                     const PluginDevParam* params, uint32_t engineValue) {
    auto* p = new TVPluginInstance();
    p->fProperties.addString("host", "browser");
    if (length != -1) p->fProperties.addInt("Content-length", length);
    bool background = false;
    for (int32_t i = 0; params && params[i].name && i < kPluginMaxParams + 2; i++) {
        const char* name = params[i].name;
        const char* value = params[i].value ? params[i].value : "";
        p->fProperties.addString(name, value);
        if (!strcasecmp(name, "background") && !strcasecmp(value, "true")) background = true;
        if ((!strcasecmp(name, "klvn-auto-play") && !strcasecmp(value, "true")) ||
            (!strcasecmp(name, "declare") && !strcasecmp(value, "declare")))
            p->fFullView = true;
    }
    p->fPluginType = background ? TVPluginInstance::kBackgroundAudio : TVPluginInstance::kUnknown;
    p->fContentLength = length;
    NQ_ASSERT_MSG(p->fBuffer == nullptr, "fBuffer == nil");
    p->fBuffer = new TVPluginBuffer();
    p->fMimeType.set(mimeType ? mimeType : "");
    p->fUrl.set(url ? url : "");
    p->fEngineValue = engineValue;
    p->launch();
    return ptr_word(p);
}

int32_t TVPluginWriteData(uint32_t instance, uint32_t data) {
    TVPluginInstance* p = TVPluginFromHandle(instance);
    if (!p) return 0;
    p->writeData(word_ptr<NqMID>(data));
    return 1;
}

int32_t TVPluginEndData(uint32_t instance) {
    TVPluginInstance* p = TVPluginFromHandle(instance);
    if (!p) return 0;
    p->endData();
    return 1;
}

int32_t TVPluginIsReady(uint32_t instance, uint32_t interaction) {
    TVPluginInstance* p = TVPluginFromHandle(instance);
    if (!p) return 0;
    if (p->fFactory) {
        NQ_ASSERT(!p->fWaitingForResponse);
        return 1;
    }
    if (p->fPluginType == TVPluginInstance::kExecute) return 1;
    p->fInteraction = interaction;
    return 0;
}

void TVPluginSetBounds(uint32_t instance, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (TVPluginInstance* p = TVPluginFromHandle(instance)) p->setBounds(x, y, width, height);
}

void TVPluginGetSize(uint32_t instance, int16_t* width, int16_t* height) {
    *width = *height = 0;
    if (TVPluginInstance* p = TVPluginFromHandle(instance)) p->getSize(width, height);
}

void TVPluginSetFocus(uint32_t instance, int32_t focus) {
    if (TVPluginInstance* p = TVPluginFromHandle(instance)) p->setFocus(focus);
}

void TVPluginActivate(uint32_t instance) {
    if (TVPluginInstance* p = TVPluginFromHandle(instance)) p->activate();
}

void TVPluginStop(uint32_t instance) {
    if (TVPluginInstance* p = TVPluginFromHandle(instance)) p->stop();
}

void TVPluginShow(uint32_t instance) {
    if (TVPluginInstance* p = TVPluginFromHandle(instance)) p->show();
}

void TVPluginRelease(uint32_t instance) {
    if (TVPluginInstance* p = TVPluginFromHandle(instance)) p->release();
}

void TVPluginSetDirectNavigation(uint32_t instance) {
    if (TVPluginInstance* p = TVPluginFromHandle(instance))
        p->fPluginType = TVPluginInstance::kDirectNavigation;
}
