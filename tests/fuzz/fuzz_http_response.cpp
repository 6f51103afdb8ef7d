// The HTTP response reader on arbitrary bytes: the first byte says whether the request was a
// HEAD and where the rest is cut in two. Read whole, in two pieces and a byte at a time, it must
// find the same head, headers, body and outcome; the body it hands on is never longer than the
// bytes fed, and a header line it hands on is never longer than a line may be.
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/engine/framework/net/http_response.h"

namespace {

struct Recorder : HttpResponseListener {
    std::string headers, body;
    int32_t heads = 0;
    bool OnHeader(const char* name, const char* value) override {
        if (!*name || strlen(name) + strlen(value) > size_t(HttpResponseParser::kLineMax))
            __builtin_trap();
        headers += name;
        headers += '\n';
        headers += value;
        headers += '\n';
        return true;
    }
    bool OnHead(int32_t status) override {
        if (status < 200 || status > 599) __builtin_trap();
        heads++;
        return true;
    }
    bool OnData(const uint8_t* data, int32_t length) override {
        if (length <= 0 || heads != 1) __builtin_trap();
        body.append(reinterpret_cast<const char*>(data), size_t(length));
        return true;
    }
};

struct Outcome {
    Recorder r;
    HttpResponseParser::State fed = HttpResponseParser::kMore, finished = HttpResponseParser::kMore;
    int32_t status = 0;
};

void read(Outcome* o, bool head, const uint8_t* data, size_t size, size_t cut, bool bytewise) {
    HttpResponseParser p(&o->r, head);
    if (bytewise) {
        for (size_t i = 0; i < size; i++)
            o->fed = p.Feed(data + i, 1);
    } else {
        p.Feed(data, int32_t(cut));
        o->fed = p.Feed(data + cut, int32_t(size - cut));
    }
    HttpResponseParser::State before = p.state();
    o->finished = p.Finish();
    if (before != HttpResponseParser::kMore && o->finished != before) __builtin_trap();
    o->status = p.status();
}

bool same(const Outcome& a, const Outcome& b) {
    return a.fed == b.fed && a.finished == b.finished && a.r.headers == b.r.headers &&
           a.r.body == b.r.body && a.r.heads == b.r.heads &&
           (a.r.heads == 0 || a.status == b.status);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    bool head = data[0] & 1;
    const uint8_t* rest = data + 1;
    size_t n = size - 1;
    size_t cut = n ? (size_t(data[0] >> 1) * n) / 127 : 0;
    if (cut > n) cut = n;
    Outcome whole, split, bytewise;
    read(&whole, head, rest, n, n, false);
    read(&split, head, rest, n, cut, false);
    read(&bytewise, head, rest, n, 0, true);
    if (whole.r.body.size() > n || !same(whole, split) || !same(whole, bytewise)) __builtin_trap();
    if (head && !whole.r.body.empty()) __builtin_trap();
    return 0;
}
