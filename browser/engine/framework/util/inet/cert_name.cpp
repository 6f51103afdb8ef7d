// The common name in a certificate subject ("/C=DE/CN=host/O=x").
#include "browser/engine/framework/util/inet/inet_util.h"

namespace {

bool letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

const char* CertSubjectCommonName(const char* subject, int32_t length, int32_t* valueLength) {
    if (valueLength) *valueLength = 0;
    if (!subject || length <= 0) return nullptr;
    int32_t end = 0;
    while (end < length && subject[end])
        end++;
    int32_t start = -1;
    for (int32_t i = 0; i + 4 <= end; i++)
        if (subject[i] == '/' && subject[i + 1] == 'C' && subject[i + 2] == 'N' &&
            subject[i + 3] == '=') {
            start = i + 4;
            break;
        }
    if (start < 0) return nullptr;
    int32_t stop = end;
    for (int32_t i = start; i < end && stop == end; i++) {
        if (subject[i] != '/') continue;
        int32_t k = i + 1;
        while (k < end && letter(subject[k]))
            k++;
        if (k > i + 1 && k < end && subject[k] == '=') stop = i;
    }
    if (valueLength) *valueLength = stop - start;
    return subject + start;
}
