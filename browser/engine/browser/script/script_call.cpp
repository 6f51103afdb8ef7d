// The call text of a script URL's fragment turned into a call of the unit's function, and the
// unit's access pragmas checked against the calling page.
#include "browser/engine/browser/script/script_bridge.h"

#include "browser/engine/browser/events/card_events.h"

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/wmlsvm/wmlsvm.h"

namespace {

constexpr int32_t kMaxArgs = 255; // a function's parameter count is one octet
constexpr int32_t kNameMax = 256;

struct Span {
    const char* start;
    int32_t length;
};

bool blank(char c) {
    return uint8_t(c) < '!';
}

// The arguments between the parentheses (text, length) split at ',' outside quotes: an
// argument that begins with a quote runs to the next quote followed, after blanks, by ',' or
// the end. Answers the count, or -1 for more than room.
int32_t split_args(const char* text, int32_t length, Span* out, int32_t room) {
    int32_t n = 0, i = 0;
    while (i < length && blank(text[i]))
        i++;
    if (i == length) return 0; // "()" or blanks only: no argument
    for (;;) {
        int32_t start = i;
        while (i < length && blank(text[i]))
            i++;
        int32_t end = -1;
        if (i < length && text[i] == '\'') {
            for (int32_t q = i + 1; q < length && end < 0; q++) {
                if (text[q] != '\'') continue;
                int32_t k = q + 1;
                while (k < length && blank(text[k]))
                    k++;
                if (k == length || text[k] == ',') end = k;
            }
        }
        if (end < 0) {
            end = i;
            while (end < length && text[end] != ',')
                end++;
        }
        if (n == room) return -1;
        out[n++] = Span{text + start, end - start};
        if (end >= length) return n;
        i = end + 1;
    }
}

// One argument: trimmed, unescaped, a literal or else a string.
int32_t push_arg(WmlsVM* vm, Span a) {
    while (a.length > 0 && blank(a.start[0])) {
        a.start++;
        a.length--;
    }
    while (a.length > 0 && blank(a.start[a.length - 1]))
        a.length--;
    char raw[kUrlMax];
    if (a.length >= kUrlMax) return kScriptErrCall;
    nq_memcpy(raw, a.start, size_t(a.length));
    raw[a.length] = 0;
    char text[kUrlMax];
    UrlUnescape(text, raw, kUrlMax);
    StackElement v;
    int32_t status = VMParseLiteral(vm, text, &v);
    if (status == kVMErrLiteral) {
        uint8_t* s = nullptr;
        if ((status = VMNewCString(vm, text, &s)) != kVMOk) return status;
        v = VMOwnedString(vm, s);
    }
    if (status != kVMOk) return status;
    status = VMStackPush(vm, &v);
    if (status != kVMOk) VMValueRelease(vm, &v);
    return status;
}

// The host of an absolute URL into out; false without one.
bool host_of(const char* url, char* out, int32_t room) {
    int32_t n = 0;
    const char* h = UrlGetHost(url, &n);
    if (!h || n <= 0 || n >= room) return false;
    nq_memcpy(out, h, size_t(n));
    out[n] = 0;
    return true;
}

void copy_storage(const uint8_t* s, char* out, int32_t room) {
    out[0] = 0;
    if (s) VMStringCopyOut(s, out, room);
}

} // namespace

int32_t WmlsPrepareCall(WmlsUnit* unit, const char* call) {
    WmlsVM* vm = VMUnitMachine(unit);
    if (!vm) return kScriptErrNoMachine;
    const char* open = call ? nq_strchr(call, '(') : nullptr;
    if (!open) return kScriptErrCall;
    int32_t nameLength = int32_t(open - call);
    while (nameLength > 0 && blank(call[nameLength - 1]))
        nameLength--;
    const char* name = call;
    while (nameLength > 0 && blank(*name)) {
        name++;
        nameLength--;
    }
    if (nameLength <= 0 || nameLength >= kNameMax) return kScriptErrCall;
    char function[kNameMax];
    nq_memcpy(function, name, size_t(nameLength));
    function[nameLength] = 0;
    int32_t wanted = 0;
    int32_t status = VMFunctionArgCount(unit, function, &wanted);
    if (status != kVMOk) return status;
    const char* text = open + 1;
    int32_t length = int32_t(nq_strlen(text));
    while (length > 0 && blank(text[length - 1]))
        length--;
    if (length == 0 || text[length - 1] != ')') return kScriptErrCall;
    length--;
    static Span args[kMaxArgs];
    int32_t n = split_args(text, length, args, kMaxArgs);
    if (n != wanted) return kScriptErrCall;
    for (int32_t i = 0; i < n; i++) {
        status = push_arg(vm, args[i]);
        if (status != kVMOk) {
            StackElement e;
            for (int32_t k = 0; k < i && VMStackPop(vm, &e) == kVMOk; k++)
                VMValueRelease(vm, &e);
            return status;
        }
    }
    return VMCallByName(unit, function);
}

// The deck access rule (card_events.h) for a unit's pragmas; a leading '.' of the domain is the
// label boundary itself.
bool NavAccessMatches(const char* domain, const char* path, const char* url) {
    char host[kUrlMax];
    if (!url || !host_of(url, host, kUrlMax)) return false;
    if (domain[0] == '.') domain++;
    int32_t pn = 0;
    const char* p = UrlGetPath(url, &pn);
    char own[kUrlMax];
    if (!p || pn <= 0) {
        own[0] = '/';
        own[1] = 0;
    } else {
        if (pn >= kUrlMax - 1) return false;
        int32_t at = p[0] == '/' ? 0 : 1;
        own[0] = '/';
        nq_memcpy(own + at, p, size_t(pn));
        own[pn + at] = 0;
    }
    return NavAccessDomainMatches(domain, int32_t(nq_strlen(domain)), host,
                                  int32_t(nq_strlen(host))) &&
           NavAccessPathMatches(path, int32_t(nq_strlen(path)), own, int32_t(nq_strlen(own)));
}

int32_t WmlsCheckAccess(WmlsUnit* unit, const char* unitUrl, const char* callerUrl) {
    const uint8_t* d = nullptr;
    const uint8_t* p = nullptr;
    if (VMUnitGetPragma(unit, 0, &d) != kVMOk) d = nullptr;
    if (VMUnitGetPragma(unit, 1, &p) != kVMOk) p = nullptr;
    char domain[kUrlMax], path[kUrlMax], resolved[kUrlMax];
    copy_storage(d, domain, kUrlMax);
    copy_storage(p, path, kUrlMax);
    if (!domain[0] && !host_of(unitUrl, domain, kUrlMax)) domain[0] = 0;
    if (!path[0]) {
        path[0] = '/';
        path[1] = 0;
    } else if (path[0] != '/') {
        if (!UrlResolve(resolved, unitUrl, path)) return kScriptErrAccess;
        int32_t n = 0;
        const char* rp = UrlGetPath(resolved, &n);
        if (!rp || n <= 0 || n >= kUrlMax) return kScriptErrAccess;
        nq_memcpy(path, rp, size_t(n));
        path[n] = 0;
    }
    if (!d && !p) {
        // Without pragmas a unit is open to every page.
        return 0;
    }
    return NavAccessMatches(domain, path, callerUrl) ? 0 : kScriptErrAccess;
}
