// The content proxy application: content of the MIME types the Java side registered arrives in
// a service request, and once the application is activated its bytes go to a content launcher
// on the Java side (fed as they arrive, or read from the content's source), which ends the
// application when the stream ends.
#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/nq_istream.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/view/NqApplication.h"
#include "ruda/klvn/apps/proxyapp/dev_proxy_apps.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {

constexpr int32_t kPieceSize = 1024;

class DevContentProxyApp : public NqApplication {
  public:
    DevContentProxyApp() : NqApplication(0) {}
    ~DevContentProxyApp() override {
        delete fStream;
        if (fSink) {
            fSink->orphan();
            fSink->Release();
        }
        if (fContent) fContent->Release();
    }
    bool HandleEvent(NqEvent* e) override {
        NqServiceEvent* s = NqServiceEvent::FromEvent(e);
        NqContent* content = s ? s->GetContent() : nullptr;
        if (!content) return NqApplication::HandleEvent(e);
        if (content == fContent) return true;
        content->AddRef();
        if (fContent) fContent->Release();
        fContent = content;
        fStreamed = false;
        return true;
    }
    void activated(bool active) override {
        if (!active) {
            fActive = false;
            return;
        }
        if (fActive) return;
        fActive = true;
        if (!fContent || fStreamed) return;
        fStreamed = true;
        if (feedArrivingContent()) return;
        if (DevStreamContentToLauncher(fContent, this)) invalidate();
    }
    // Its command, an application event of message 0 with the code as payload: the status query
    // goes to the hand-off's sink first.
    bool handleAppEvent(uint16_t message, NqEvent* e) override {
        if (message == 0 && e && e->getFast32() == DevLauncherSink::kStatusCommand && fSink &&
            fSink->command(DevLauncherSink::kStatusCommand))
            return true;
        return NqApplication::handleAppEvent(message, e);
    }

  private:
    // Content still arriving is fed, as it comes, to a launcher sink that becomes the current
    // one; the launcher is named by the content's description, else its location.
    bool feedArrivingContent() {
        NqContentSinkStream* stream = fContent->openSinkStream(1);
        if (!stream) return false;
        delete fStream;
        fStream = stream;
        NqContentDescription* description = fContent->getDescription();
        const char* text = description ? description->getText() : fContent->getLocation();
        DevContentLauncher* launcher =
            DevNewContentLauncher ? DevNewContentLauncher(text ? text : "", fContent->getMimeType())
                                  : nullptr;
        DevLauncherSink* sink = new DevLauncherSink(this, launcher, fContent->getContentLength());
        if (fSink) {
            fSink->orphan();
            fSink->Release();
        }
        fSink = sink;
        fStream->feed(fSink);
        return true;
    }

    NqContent* fContent = nullptr;
    NqContentSinkStream* fStream = nullptr;
    DevLauncherSink* fSink = nullptr;
    bool fActive = false;
    bool fStreamed = false;
};

} // namespace

NqApplication* DevNewContentProxyApp() {
    return new DevContentProxyApp;
}

DevLauncherSink::DevLauncherSink(NqApplication* owner, DevContentLauncher* launcher, int32_t length)
    : fOwner(owner), fLauncher(launcher), fLength(length) {}

DevLauncherSink::~DevLauncherSink() {
    if (fLauncher && DevContentLauncherRelease) DevContentLauncherRelease(fLauncher);
}

void DevLauncherSink::headers(MimeHeaderList* list) {
    char* type = nullptr;
    if (list) MimeHeaderGetString(list, kHeaderContentType, &type);
    headers(type);
    MimeHeaderFreeString(type);
    NqDataSink::headers(list);
}

void DevLauncherSink::headers(const char* contentType) {
    if (contentType && fLauncher && DevContentLauncherAddHeader)
        DevContentLauncherAddHeader(fLauncher, "Content-Type", contentType);
}

bool DevLauncherSink::start() {
    fActive = true;
    if (!fLauncher) return false;
    if (DevContentLauncherStart) DevContentLauncherStart(fLauncher, fLength);
    return true;
}

int32_t DevLauncherSink::write(const void* data, int32_t length, int32_t* taken) {
    if (taken) *taken = 0;
    if (!fLauncher || fRefused || !DevContentLauncherWrite) return 0;
    bool more = DevContentLauncherWrite(fLauncher, data, length);
    if (!more) fRefused = true;
    if (taken) *taken = length;
    return more ? 1 : 0;
}

void DevLauncherSink::endOwner() {
    if (fOrphaned) return;
    NQ_ASSERT_MSG(fOwner != nullptr && fOwner->getSinkID() != 0, "id");
    if (fOwner) NqApplication::requestQuit(fOwner, true, false);
}

void DevLauncherSink::finish(int32_t status) {
    if (!fActive) return;
    fActive = false;
    if (fLauncher && DevContentLauncherFinish) DevContentLauncherFinish(fLauncher, status);
    if (fLauncher && DevContentLauncherRelease) DevContentLauncherRelease(fLauncher);
    fLauncher = nullptr;
    endOwner();
}

void DevLauncherSink::cancel() {
    if (!fActive) return;
    fActive = false;
    if (fLauncher && DevContentLauncherCancel) DevContentLauncherCancel(fLauncher);
    endOwner();
}

void DevLauncherSink::error(int32_t code) {
    if (code == kCancelledError) cancel();
}

bool DevStreamContentToLauncher(NqContent* content, NqApplication* owner) {
    NqIStream* stream = content ? content->openSourceStream() : nullptr;
    if (!stream) return false;
    const char* location = content->getLocation();
    DevContentLauncher* launcher =
        DevNewContentLauncher
            ? DevNewContentLauncher(location ? location : "", content->getMimeType())
            : nullptr;
    DevLauncherSink sink(owner, launcher, content->getContentLength());
    sink.headers(content->getMimeType());
    if (sink.start()) {
        uint8_t piece[kPieceSize];
        for (;;) {
            int32_t n = stream->read(piece, kPieceSize);
            if (n <= 0) break;
            int32_t taken;
            if (sink.write(piece, n, &taken) == 0) break;
        }
    }
    sink.endOfData(0);
    delete stream;
    return true;
}
