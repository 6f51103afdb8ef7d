// The service event, and the splitting of a URL into scheme, path, query and parameters.
#include "browser/framework/apps/NqServiceEvent.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/nq_heap.h"

const char kServiceResponse[] = "gServiceResponse";
const char kServiceResult[] = "gServiceResult";
const char kServiceContent[] = "gServiceContent";
const char kServiceContentLength[] = "gServiceContentLength";
const char kServiceURL[] = "gServiceURL";
const char kServiceURLScheme[] = "gServiceURLScheme";
const char kServiceURLPath[] = "gServiceURLPath";
const char kServiceURLQuery[] = "gServiceURLQuery";
const char kServiceURLQueryParams[] = "gServiceURLQueryParams";

NqServiceEvent::NqServiceEvent(uint16_t message, NqEvent* response, uint32_t fast32,
                               uint32_t target)
    : NqEvent(kService_NqEvent, target) {
    NQ_ASSERT(message == kRequest || message == kRequestPreview);
    setFast16(message);
    setFast32(fast32);
    if (response) addEvent(kServiceResponse, response);
}

NqServiceEvent::NqServiceEvent(uint16_t message, uint32_t fast32, uint32_t target)
    : NqEvent(kService_NqEvent, target) {
    if (message == kReply)
        NqAssertFailed("message != kReply && \"kReply is deprecated.\"", __FILE__, __LINE__);
    else
        NQ_ASSERT(message == kNoMessage || message == kQuit);
    setFast16(message);
    setFast32(fast32);
}

NqServiceEvent* NqServiceEvent::FromEvent(NqEvent* event) {
    return event && event->getType() == kService_NqEvent ? static_cast<NqServiceEvent*>(event)
                                                         : nullptr;
}

uint16_t NqServiceEvent::getMessage() const {
    NQ_ASSERT_MSG(isServiceEvent(), "this->getType() == kService");
    NQ_ASSERT(getFast16() <= kQuit);
    return getFast16();
}

NqEvent* NqServiceEvent::getResponse() {
    uint16_t m = getFast16();
    NQ_ASSERT(m == kRequest || m == kRequestPreview);
    if (m != kRequest && m != kRequestPreview) return nullptr;
    return detachEvent(kServiceResponse);
}

void NqServiceEvent::SetResult(NqEvent* event, int32_t result) {
    if (event) event->addInt(kServiceResult, result);
}

int32_t NqServiceEvent::GetResult(const NqEvent* event) {
    int32_t r = 0;
    bool found = event && event->findInt(kServiceResult, &r);
    NQ_ASSERT(found);
    return found ? r : 0;
}

void NqServiceEvent::setContentLength(int32_t length) {
    addInt(kServiceContentLength, length);
}

int32_t NqServiceEvent::getContentLength() const {
    int32_t n;
    return findInt(kServiceContentLength, &n) ? n : -1;
}

void NqServiceEvent::AnswerAndDelete(NqEvent* request, int32_t result) {
    if (!request) return;
    NqServiceEvent* s = FromEvent(request);
    uint16_t m = s ? s->getFast16() : 0;
    if (s && (m == kRequest || m == kRequestPreview)) {
        if (NqEvent* response = s->getResponse()) {
            SetResult(response, result);
            NqEvent::Post(response);
        }
    }
    delete request;
}

// --- URLs ---------------------------------------------------------------------------------------

namespace {
int32_t hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decodes n bytes into out (room for n + 1) and ends it with a NUL. A '%' not followed
// by two hexadecimal digits within the n bytes stays as it is; '+' stays too.
void decode(const char* s, int32_t n, char* out) {
    int32_t o = 0;
    for (int32_t i = 0; i < n; i++) {
        int32_t hi, lo;
        if (s[i] == '%' && i + 2 < n && (hi = hex_value(s[i + 1])) >= 0 &&
            (lo = hex_value(s[i + 2])) >= 0) {
            out[o++] = char(hi * 16 + lo);
            i += 2;
        } else {
            out[o++] = s[i];
        }
    }
    out[o] = '\0';
}

// One scratch buffer for the decoded pieces, given back when an exception passes.
class Scratch {
  public:
    explicit Scratch(int32_t size) : fGuard(NqTempAlloc(size, kNqMemSeverityFatal)) {}
    char* get() const { return static_cast<char*>(fGuard.get()); }

  private:
    NqAutoTempBuffer fGuard;
};

int32_t count_params(const char* q) {
    int32_t n = 0;
    for (const char* p = q; *p;) {
        const char* end = strchr(p, '&');
        size_t len = end ? size_t(end - p) : strlen(p);
        if (len) n++;
        p += len + (end ? 1 : 0);
    }
    return n;
}
} // namespace

bool NqServiceEvent::setURL(const char* url) {
    NQ_ASSERT_MSG(isServiceEvent(), "this->getType() == kService");
    if (!NQ_CHECK(url != nullptr)) return false;
    addString(kServiceURL, url);
    const char* colon = strchr(url, ':');
    if (!colon) return true;
    int32_t length = int32_t(strlen(url));
    Scratch scratch(length + 1);
    char* buf = scratch.get();
    memcpy(buf, url, size_t(colon - url));
    buf[colon - url] = '\0';
    addString(kServiceURLScheme, buf);
    const char* path = colon + 1;
    const char* question = strchr(path, '?');
    if (!question) {
        addString(kServiceURLPath, path);
        return true;
    }
    const char* query = question + 1;
    addString(kServiceURLQuery, query);
    decode(path, int32_t(question - path), buf);
    addString(kServiceURLPath, buf);
    if (count_params(query) > kMaxQueryParams) return false;
    NqMetaData* params = new NqMetaData(kServiceURLQueryParams);
    addMetaData(kServiceURLQueryParams, params); // the event owns it from here on
    char* value = buf;
    for (const char* p = query; *p;) {
        const char* amp = strchr(p, '&');
        const char* end = amp ? amp : p + strlen(p);
        if (end == p) { // nothing between two separators
            p = end + 1;
            continue;
        }
        const char* eq = static_cast<const char*>(memchr(p, '=', size_t(end - p)));
        const char* nameEnd = eq ? eq : end;
        char* name = buf;
        decode(p, int32_t(nameEnd - p), name);
        value = name + strlen(name) + 1;
        if (eq)
            decode(eq + 1, int32_t(end - eq - 1), value);
        else
            value[0] = '\0';
        if (const char* old = params->findString(name, nullptr)) {
            int32_t oldLength = int32_t(strlen(old));
            // An earlier value of the name: both are kept, joined by ", ".
            int32_t joined = oldLength + 2 + int32_t(strlen(value)) + 1;
            Scratch both(joined);
            memcpy(both.get(), old, size_t(oldLength));
            memcpy(both.get() + oldLength, ", ", 2);
            strcpy(both.get() + oldLength + 2, value);
            params->addString(name, both.get());
        } else {
            params->addString(name, value);
        }
        p = amp ? amp + 1 : end;
    }
    return true;
}
