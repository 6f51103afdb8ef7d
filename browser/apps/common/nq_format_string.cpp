#include "browser/apps/common/NqFormatString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "browser/apps/common/nq_app_resources.h"
#include "browser/apps/common/nq_app_strings.h"
#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/nq_config.h"

namespace {

// A resource text with its one hole filled.
void fill(NqString* out, uint32_t id, const char* number) {
    NqAppFormat(out, id, &number, 1);
}

} // namespace

void NqFormatString::FormatSize(NqString* out, uint32_t n, bool shortForm, int32_t mode) {
    if (!NQ_CHECK_MSG(out != nullptr, "out")) return;
    char number[16];
    if (n < 1024) {
        if (mode == 1) {
            out->set("<1k");
            return;
        }
        snprintf(number, sizeof number, "%u", n);
        fill(out, shortForm ? kNqStrSizeBytesShort : kNqStrSizeBytes, number);
    } else if (n < 1048576) {
        snprintf(number, sizeof number, "%u", n >> 10);
        fill(out, shortForm ? kNqStrSizeKBShort : kNqStrSizeKB, number);
    } else {
        // Bits 19-14 carry the tenths: their weights in hundred-thousandths of a MiB.
        static const uint32_t kWeights[6] = {50000, 25000, 12500, 6250, 3125, 1563};
        uint32_t sum = 0;
        for (int32_t i = 0; i < 6; i++)
            if (n & (1u << (19 - i))) sum += kWeights[i];
        snprintf(number, sizeof number, "%u.%u", n >> 20, sum / 10000);
        fill(out, shortForm ? kNqStrSizeMBShort : kNqStrSizeMB, number);
    }
}

void NqFormatString::FormatSizeLine(NqString* out, uint32_t n) {
    if (!NQ_CHECK_MSG(out != nullptr, "out")) return;
    NqString size;
    NqAppText(kNqStrSize, &size);
    char line[64];
    if (n > 1024)
        snprintf(line, sizeof line, ": %u.%03u K", n / 1000, n % 1000);
    else
        snprintf(line, sizeof line, ": %u B", n);
    *out = NqString::concat(size, line);
}

void NqFormatString::FormatDate(NqString* out, uint32_t t, const char* format, bool local) {
    if (!NQ_CHECK_MSG(out != nullptr, "out")) return;
    NqString fmt(format ? format : "");
    if (fmt.isEmpty()) NqConfigGetNqString("phone:date.format", &fmt);
    if (fmt.isEmpty()) fmt.set("%m/%d/%y %H:%M");
    nq_tm tm{};
    if (local)
        nq_timeutil_localtime(t, &tm);
    else
        nq_timeutil_gmtime(t, &tm);
    char buffer[kMaxDate + 1];
    int32_t n = nq_timeutil_strftime(buffer, sizeof buffer, fmt.text(), &tm, true);
    if (n > 0) {
        out->setBytes(buffer, n);
        return;
    }
    // Longer than the limit: the text is cut at the last whole character that fits.
    int32_t full = nq_timeutil_strftime(nullptr, 0, fmt.text(), &tm, true);
    if (full <= 0) {
        out->set("");
        return;
    }
    char* big = static_cast<char*>(NqMalloc(full + 1));
    if (!big) {
        out->set("");
        return;
    }
    nq_timeutil_strftime(big, full + 1, fmt.text(), &tm, true);
    int32_t cut = kMaxDate;
    while (cut > 0 && (uint8_t(big[cut]) & 0xC0) == 0x80)
        cut--;
    out->setBytes(big, cut);
    NqFree(big);
}

void NqFormatString::FileNameFromUrl(NqString* out, const char* url) {
    if (!NQ_CHECK_MSG(out != nullptr, "out")) return;
    out->set("");
    if (!url) return;
    const char* end = url + strlen(url);
    const char* query = strchr(url, '?');
    const char* start = url;
    const char* stop = query ? query : end;
    if (query) {
        for (const char* eq = strchr(query, '='); eq; eq = strchr(eq + 1, '=')) {
            if (eq - query < 5 || strncasecmp(eq - 4, "name", 4) != 0) continue;
            const char* value = eq + 1;
            const char* amp = strchr(value, '&');
            const char* semi = strchr(value, ';');
            const char* vend = amp ? amp : semi ? semi : end;
            if (vend == value) return; // "name=" without a value: no name
            start = value;
            stop = vend;
            break;
        }
    }
    for (const char* p = start; p < stop; p++)
        if (*p == '/') start = p + 1;
    int32_t n = int32_t(stop - start);
    if ((n == 1 && start[0] == '.') || (n == 2 && start[0] == '.' && start[1] == '.')) return;
    if (memchr(start, '\\', size_t(n))) return;
    out->setBytes(start, n);
    char* w = out->getWritableText();
    for (int32_t i = 0; i < n; i++)
        if (strchr("|*/?:\"", w[i])) w[i] = '_';
}

void NqFormatString::StripScheme(NqString* out, const char* url) {
    if (!NQ_CHECK_MSG(out != nullptr, "out")) return;
    if (!url) {
        out->set("");
        return;
    }
    const char* colon = strchr(url, ':');
    if (!colon) {
        out->set(url);
        return;
    }
    NQ_ASSERT_MSG(strncmp(colon + 1, "//", 2) != 0, "no authority after the scheme");
    out->set(colon + 1);
}

namespace {

int32_t decimal(const char* p, const char* end) {
    char digits[16];
    int32_t n = 0;
    while (p < end && *p == ' ')
        p++;
    if (p < end && (*p == '-' || *p == '+')) digits[n++] = *p++;
    while (p < end && *p >= '0' && *p <= '9' && n < 11)
        digits[n++] = *p++;
    digits[n] = 0;
    return int32_t(strtol(digits, nullptr, 10));
}

// The condition text [p, end) against the value.
bool holds(const char* p, const char* end, const char* value) {
    int32_t v = value ? decimal(value, value + strlen(value)) : 0;
    bool present = value && *value;
    int32_t len = int32_t(end - p);
    if (len >= 2) {
        int32_t k = decimal(p + 2, end);
        if (p[0] == '<' && p[1] == '=') return v <= k;
        if (p[0] == '>' && p[1] == '=') return v >= k;
        if (p[0] == '=' && p[1] == '=') return v == k;
        if (p[0] == '!' && p[1] == '=') return v != k;
    }
    if (len >= 1) {
        int32_t k = decimal(p + 1, end);
        if (p[0] == '<') return v < k;
        if (p[0] == '>') return v > k;
        if (p[0] == '~') return present;
        if (p[0] == '!') return !present;
    }
    return false;
}

} // namespace

void NqFormatString::Substitute(NqString* s, char letter, const char* value) {
    if (!NQ_CHECK_MSG(s != nullptr, "s")) return;
    const char marker[4] = {'%', '[', letter, 0};
    int32_t p = 0;
    while ((p = s->indexOf(marker, p)) >= 0) {
        const char* text = s->text();
        int32_t len = s->length();
        // The matching bracket; the end of the text closes an unmatched section.
        int32_t close = len;
        int32_t depth = 1;
        for (int32_t i = p + 3; i < len; i++) {
            if (text[i] == '[') depth++;
            if (text[i] == ']' && --depth == 0) {
                close = i;
                break;
            }
        }
        const char* quest = static_cast<const char*>(memchr(text + p + 3, '?', size_t(close - p - 3)));
        if (!NQ_CHECK_MSG(quest != nullptr, "posQuest > 0")) {
            s->remove(p, close < len ? close - p + 1 : len - p);
            continue;
        }
        int32_t q = int32_t(quest - text);
        if (holds(text + p + 3, quest, value)) {
            if (close < len) s->remove(close, 1);
            s->remove(p, q - p + 1);
        } else {
            s->remove(p, close < len ? close - p + 1 : len - p);
        }
    }
    const char plain[3] = {'%', letter, 0};
    int32_t inserted = value ? int32_t(strlen(value)) : 0;
    p = 0;
    while ((p = s->indexOf(plain, p)) >= 0) {
        // A result past the string limit would throw through the callers: the text stops there.
        if (s->length() - 2 + inserted > kNqStringMaxLength) break;
        s->remove(p, 2);
        if (inserted) s->insert(p, value, inserted);
        p += inserted;
    }
}
