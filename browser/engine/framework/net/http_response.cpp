// HTTP/1.x response reading (see http_response.h). The head is strict: a status line
// "HTTP/d.d SSS ...", header lines "name: value" with a token name, no folded lines, one value
// of Content-Length, a chunked body when the last transfer coding says so.
#include "browser/engine/framework/net/http_response.h"

#include <cstring>

namespace {

constexpr int64_t kBodyMax = 0x7FFFFFFF;

int32_t lower(int32_t c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

bool same_text(const char* a, const char* b) {
    while (*a && lower(uint8_t(*a)) == lower(uint8_t(*b))) {
        a++;
        b++;
    }
    return !*a && !*b;
}

bool is_digit(int32_t c) {
    return c >= '0' && c <= '9';
}

int32_t hex_value(int32_t c) {
    if (is_digit(c)) return c - '0';
    c = lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool is_token(int32_t c) {
    if (c <= 32 || c >= 127) return false;
    return !strchr("()<>@,;:\\\"/[]?={}", c);
}

bool is_blank(int32_t c) {
    return c == ' ' || c == '\t';
}

// The last comma-separated element of a list value, without blanks.
bool last_element_is(const char* value, const char* word) {
    const char* start = strrchr(value, ',');
    start = start ? start + 1 : value;
    while (is_blank(*start))
        start++;
    size_t n = strlen(start);
    while (n && is_blank(start[n - 1]))
        n--;
    size_t w = strlen(word);
    if (n != w) return false;
    for (size_t i = 0; i < n; i++)
        if (lower(uint8_t(start[i])) != word[i]) return false;
    return true;
}

} // namespace

HttpResponseParser::HttpResponseParser(HttpResponseListener* listener, bool headRequest)
    : fListener(listener), fHeadRequest(headRequest) {}

HttpResponseParser::State HttpResponseParser::Feed(const uint8_t* data, int32_t length) {
    int32_t i = 0;
    while (fState == kMore && data && i < length) {
        int32_t rest = length - i;
        switch (fPhase) {
        case kBodyLength:
        case kChunkData: {
            int32_t take = fLeft < rest ? int32_t(fLeft) : rest;
            if (!Data(data + i, take)) break;
            i += take;
            fLeft -= take;
            if (fLeft == 0) {
                if (fPhase == kChunkData) {
                    fPhase = kChunkEnd;
                } else {
                    fPhase = kFinished;
                    fState = kDone;
                }
            }
            break;
        }
        case kBodyToClose:
            if (Data(data + i, rest)) i = length;
            break;
        case kFinished:
            fState = kDone;
            break;
        default: {
            uint8_t c = data[i++];
            if (c == '\n') {
                if (fLineLength && fLine[fLineLength - 1] == '\r') fLineLength--;
                fLine[fLineLength] = 0;
                fLineLength = 0;
                if (!Line(fLine) && fState == kMore) fState = kError;
            } else if (c == 0 || fLineLength == kLineMax) {
                fState = kError;
            } else {
                fLine[fLineLength++] = char(c);
            }
        }
        }
    }
    return fState;
}

HttpResponseParser::State HttpResponseParser::Finish() {
    if (fState == kMore) fState = fPhase == kBodyToClose ? kDone : kError;
    return fState;
}

bool HttpResponseParser::Data(const uint8_t* data, int32_t length) {
    if (length > 0 && !fListener->OnData(data, length)) {
        fState = kStopped;
        return false;
    }
    return true;
}

bool HttpResponseParser::Line(char* line) {
    switch (fPhase) {
    case kStatusLine:
        return StatusLine(line);
    case kHeaderLines:
        return HeaderLine(line);
    case kChunkSize:
        return ChunkSize(line);
    case kChunkEnd:
        fPhase = kChunkSize;
        return line[0] == 0;
    case kTrailers:
        if (line[0] == 0) {
            fPhase = kFinished;
            fState = kDone;
            return true;
        }
        return ++fHeaders <= kHeadersMax; // trailers are read and dropped
    default:
        return false;
    }
}

bool HttpResponseParser::StatusLine(const char* line) {
    if (strncmp(line, "HTTP/", 5) != 0 || !is_digit(line[5]) || line[6] != '.' ||
        !is_digit(line[7]) || line[8] != ' ')
        return false;
    const char* s = line + 9;
    if (!is_digit(s[0]) || !is_digit(s[1]) || !is_digit(s[2]) || (s[3] && s[3] != ' '))
        return false;
    fStatus = (s[0] - '0') * 100 + (s[1] - '0') * 10 + (s[2] - '0');
    if (fStatus < 100 || fStatus > 599) return false;
    fPhase = kHeaderLines;
    return true;
}

bool HttpResponseParser::HeaderLine(char* line) {
    bool interim = fStatus < 200;
    if (line[0] == 0) {
        if (!interim) return HeadDone();
        // An interim response: its head is dropped and the final one follows.
        fPhase = kStatusLine;
        fHeaders = 0;
        return true;
    }
    if (++fHeaders > kHeadersMax) return false;
    char* colon = strchr(line, ':');
    if (!colon || colon == line) return false;
    for (char* p = line; p < colon; p++)
        if (!is_token(uint8_t(*p))) return false;
    *colon = 0;
    char* value = colon + 1;
    while (is_blank(*value))
        value++;
    size_t n = strlen(value);
    while (n && is_blank(value[n - 1]))
        value[--n] = 0;
    for (size_t i = 0; i < n; i++)
        if (uint8_t(value[i]) < 32 && value[i] != '\t') return false;
    if (interim) return true;
    if (same_text(line, "Content-Length")) {
        if (n == 0) return false;
        int64_t length = 0;
        for (size_t i = 0; i < n; i++) {
            if (!is_digit(value[i])) return false;
            length = length * 10 + (value[i] - '0');
            if (length > kBodyMax) return false;
        }
        if (fContentLength >= 0 && fContentLength != length) return false;
        fContentLength = length;
    } else if (same_text(line, "Transfer-Encoding")) {
        fChunked = last_element_is(value, "chunked");
    }
    return fListener->OnHeader(line, value);
}

bool HttpResponseParser::HeadDone() {
    if (!fListener->OnHead(fStatus)) return false;
    fHeaders = 0;
    if (fHeadRequest || fStatus == 204 || fStatus == 304) {
        fPhase = kFinished;
        fState = kDone;
    } else if (fChunked) {
        fPhase = kChunkSize;
    } else if (fContentLength == 0) {
        fPhase = kFinished;
        fState = kDone;
    } else if (fContentLength > 0) {
        fLeft = fContentLength;
        fPhase = kBodyLength;
    } else {
        fPhase = kBodyToClose;
    }
    return true;
}

bool HttpResponseParser::ChunkSize(const char* line) {
    int64_t size = 0;
    const char* p = line;
    if (hex_value(uint8_t(*p)) < 0) return false;
    for (; hex_value(uint8_t(*p)) >= 0; p++) {
        size = size * 16 + hex_value(uint8_t(*p));
        if (size > kBodyMax) return false;
    }
    while (is_blank(*p))
        p++;
    if (*p && *p != ';') return false;
    if (size == 0) {
        fPhase = kTrailers;
    } else {
        fLeft = size;
        fPhase = kChunkData;
    }
    return true;
}
