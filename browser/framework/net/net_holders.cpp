// The header-list and multipart holders.
#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/framework/net/net_services.h"
#include "browser/framework/net/nq_net_holders.h"

NqMimeHeaderHolder::~NqMimeHeaderHolder() {
    release();
}

void NqMimeHeaderHolder::release() {
    MimeHeaderList* list = fList;
    fList = nullptr;
    if (list) MimeHeaderFree(list);
}

void NqMimeHeaderHolder::replace(MimeHeaderList* list) {
    if (list == fList) {
        // Holding the same list twice would leave one reference too many.
        if (list) MimeHeaderFree(list);
        return;
    }
    release();
    fList = list;
}

void NqMimeHeaderHolder::replaceRef(MimeHeaderList* list) {
    if (list) MimeHeaderAddRef(list);
    replace(list);
}

MimeHeaderList* NqMimeHeaderHolder::take() {
    MimeHeaderList* list = fList;
    fList = nullptr;
    return list;
}

NqMimeMultipartHolder::~NqMimeMultipartHolder() {
    release();
}

void NqMimeMultipartHolder::release() {
    MimeMultipart* m = fMultipart;
    fMultipart = nullptr;
    if (m) MimeMultipartFree(m);
}

void NqMimeMultipartHolder::replace(MimeMultipart* multipart) {
    if (multipart == fMultipart) {
        if (multipart) MimeMultipartFree(multipart);
        return;
    }
    release();
    fMultipart = multipart;
}

void NqMimeMultipartHolder::replaceRef(MimeMultipart* multipart) {
    if (multipart) MimeMultipartAddRef(multipart);
    replace(multipart);
}

MimeMultipart* NqMimeMultipartHolder::take() {
    MimeMultipart* m = fMultipart;
    fMultipart = nullptr;
    return m;
}
