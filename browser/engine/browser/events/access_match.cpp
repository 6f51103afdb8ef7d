// The deck access rule's two matches, shared by the deck access check and the script bridge's
// access pragmas: a domain on a label boundary of a host, a path on a '/' boundary of a path.
#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/framework/common/nq_stdc.h"

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

bool NavAccessDomainMatches(const char* domain, int32_t domainLength, const char* host,
                            int32_t hostLength) {
    if (domainLength > hostLength) return false;
    int32_t start = hostLength - domainLength;
    for (int32_t i = 0; i < domainLength; i++)
        if (lower(domain[i]) != lower(host[start + i])) return false;
    return start == 0 || host[start - 1] == '.';
}

bool NavAccessPathMatches(const char* path, int32_t pathLength, const char* referrerPath,
                          int32_t referrerLength) {
    if (pathLength > referrerLength || nq_strncmp(path, referrerPath, size_t(pathLength)))
        return false;
    return pathLength == referrerLength || (pathLength > 0 && path[pathLength - 1] == '/') ||
           referrerPath[pathLength] == '/';
}
