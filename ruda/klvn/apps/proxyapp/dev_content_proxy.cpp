// The content proxy application: content of the MIME types the Java side registered arrives in
// a service request, and once the application is activated its bytes stream to a content
// launcher on the Java side, which ends the application when the stream ends.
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
        if (DevStreamContentToLauncher(fContent, this)) invalidate();
    }

  private:
    NqContent* fContent = nullptr;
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
    NQ_ASSERT_MSG(fOwner != nullptr && fOwner->getSinkID() != 0, "id");
    if (fOwner) NqApplication::requestQuit(fOwner, true, false);
}

void DevLauncherSink::finish(int32_t status) {
    if (!fActive) return;
    fActive = false;
    if (fLauncher && DevContentLauncherFinish) DevContentLauncherFinish(fLauncher, status);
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
