// The XML reply of a management document (mmc.h): "<mmc>", the "status" element with the overall
// result and the session id, one "detail" element per reported command with one attribute a
// line, "</mmc>".
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/mmc/mmc.h"

namespace {

struct Out {
    char* p;
    int32_t room, n;
    bool overflow;
    void put(const char* format, ...) {
        if (overflow) return;
        va_list ap;
        va_start(ap, format);
        int k = vsnprintf(p + n, size_t(room - n), format, ap);
        va_end(ap);
        if (k < 0 || k >= room - n) overflow = true;
        else n += k;
    }
    // An attribute line: name="value" and a line feed, the value's markup characters escaped.
    void attr(const char* name, const char* value) {
        put("%s=\"", name);
        for (const char* c = value; *c && !overflow; c++) {
            switch (*c) {
            case '"': put("&quot;"); break;
            case '&': put("&amp;"); break;
            case '<': put("&lt;"); break;
            default: put("%c", *c); break;
            }
        }
        put("\"\n");
    }
};

const char* command_name(MmcCommand c) {
    static const char* const kNames[] = {"", "read", "write", "commit", "disconnect", "open",
                                         "retry"};
    return kNames[c];
}

} // namespace

int32_t MmcWriteXmlReply(const MmcDocument* doc, const char* sessionId, char* out, int32_t room) {
    if (!out || room <= 0) return -1;
    Out o{out, room, 0, false};
    out[0] = 0;
    int32_t reported = 0;
    const char* overall = "OK";
    for (int32_t i = 0; i < doc->count; i++) {
        const MmcElement& m = doc->elements[i];
        if (!m.report) continue;
        reported++;
        if (strcmp(overall, "OK") != 0 || m.status == kMmcOk || m.status == kMmcKnownEmpty) continue;
        overall = m.status == kMmcUnknownObject || m.status == kMmcBadObject ? "WARNING" : "ERROR";
    }
    o.put("<mmc>\n");
    if (reported) {
        o.put("<status mmc=\"%s\" ", overall);
        if (sessionId && *sessionId) o.attr("mmcID", sessionId);
        o.put(">\n");
        for (int32_t i = 0; i < doc->count; i++) {
            const MmcElement& m = doc->elements[i];
            if (!m.report) continue;
            o.put("<detail ");
            o.attr("id", m.id);
            o.attr("name", command_name(m.command));
            if (m.object[0]) o.attr("object", m.object);
            if (m.command == kMmcRead && m.readHasValue && m.valueref[0])
                o.attr("valueref", m.valueref);
            else if (m.command == kMmcRead)
                o.attr("value", m.readHasValue ? m.readValue : "");
            if (m.offset) {
                char n[16];
                snprintf(n, sizeof n, "%d", int(m.offset));
                o.attr("offset", n);
            }
            if (m.sizeGiven) {
                char n[16];
                snprintf(n, sizeof n, "%d", int(m.size));
                o.attr("size", n);
            }
            o.put("result=\"%s\"/>\n", MmcStatusText(m.status));
        }
        o.put("</status>\n");
    }
    o.put("</mmc>");
    return o.overflow ? -1 : o.n;
}
