// The one-shot request handlers: each answers one service request and then quits (a kQuit
// posted to itself releases it on the next turn).
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/content/nq_content.h"

namespace {
void post_quit(NqEventSink* handler) {
    NqEvent::Post(new NqServiceEvent(NqServiceEvent::kQuit, 0, handler->getSinkID()));
}
} // namespace

bool NqContentRequestHandler::HandleEvent(NqEvent* e) {
    NqServiceEvent* s = NqServiceEvent::FromEvent(e);
    if (!s) return NqEventSink::HandleEvent(e);
    uint16_t message = s->getFast16();
    if (message == NqServiceEvent::kRequest || message == NqServiceEvent::kRequestPreview) {
        NqEvent* response = s->getResponse();
        NqContent* content = s->GetContent();
        NqContent* result = message == NqServiceEvent::kRequest ? handleRequest(content, e)
                                                                 : handlePreview(content, e);
        if (response) {
            NqServiceEvent::SetResult(response, result ? 1 : 0);
            if (result) response->addRefCnt(kServiceContent, result);
        }
        if (result) result->Release();
        if (response) NqEvent::Post(response);
        post_quit(this);
        return true;
    }
    if (message == NqServiceEvent::kQuit) {
        Release();
        return true;
    }
    return NqEventSink::HandleEvent(e);
}

bool NqURLRequestHandler::HandleEvent(NqEvent* e) {
    NqServiceEvent* s = NqServiceEvent::FromEvent(e);
    if (!s) return NqEventSink::HandleEvent(e);
    uint16_t message = s->getFast16();
    if (message == NqServiceEvent::kRequest || message == NqServiceEvent::kRequestPreview) {
        NqEvent* response = s->getResponse();
        const char* path = s->getURLPath();
        int32_t result = 0;
        bool pending = message == NqServiceEvent::kRequest
                           ? handleRequest(path, response, &result, e)
                           : handlePreview(path, response, &result, e);
        if (response && !pending) {
            NqServiceEvent::SetResult(response, result);
            NqEvent::Post(response);
        }
        post_quit(this);
        return true;
    }
    if (message == NqServiceEvent::kQuit) {
        Release();
        return true;
    }
    post_quit(this);
    return true;
}
