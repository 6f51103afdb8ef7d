// The checks and splits of an entered URL, and the texts the predictor learns from history.
#include <cstring>

#include "browser/apps/editurl/NaEditUrl.h"
#include "browser/engine/framework/request/url.h"

int32_t NaEditUrlApp::EditorLimit(int32_t maxBytes, int32_t schemeBytes) {
    int32_t n = maxBytes - schemeBytes;
    return n < 0 ? 0 : n;
}

int32_t NaEditUrlApp::SplitScheme(const char* url) {
    if (!url) return 0;
    int32_t length = 0;
    const char* scheme = UrlGetScheme(url, &length);
    if (!scheme || scheme != url || length <= 0 || url[length] != ':') return 0;
    int32_t n = length + 1;
    for (int32_t i = 0; i < 2 && url[n] == '/'; i++)
        n++;
    return n;
}

void NaEditUrlApp::SplitUrl(const char* url, NqString* prefix, NqString* rest) {
    if (!url) url = "";
    int32_t n = SplitScheme(url);
    prefix->setBytes(url, n);
    rest->set(url + n);
}

bool NaEditUrlApp::GetEnteredUrl(const NqString& prefix, const char* editorText, NqString* out) {
    if (!editorText) return false;
    NqString text(editorText);
    text.trim();
    if (text.isEmpty()) return false;
    *out = NqString::concat(prefix, text);
    return true;
}

bool NaEditUrlApp::ValidateUrl(NqString* url, int32_t maxBytes) {
    if (!url) return false;
    while (url->startsWith("file://"))
        url->remove(6, 1);
    if (url->startsWith("file:") && url->length() > 5 && url->text()[5] != '/')
        url->insert(5, "/", 1);
    for (int32_t i = 0; i < url->length(); i++) // ASCII only
        if (static_cast<unsigned char>(url->text()[i]) >= 0x80) return false;
    // A URL over the limit is refused whole: cutting it would open another page.
    if (url->length() > maxBytes) return false;
    return UrlIsWellFormed(url->text());
}

void NaEditUrlApp::CollectHistoryUrl(const NqString& url, NqStringBag* known,
                                     NqStringBag* hosts) {
    int32_t length = 0;
    const char* netloc = UrlGetNetloc(url.text(), &length);
    if (!netloc || length <= 0) return;
    if (netloc[length] == '/') length++;
    if (!hosts->findOffset(netloc, length, nullptr)) {
        hosts->add(netloc, length, false);
        known->add(netloc, length, false);
    }
    const char* end = url.text() + url.length();
    if (netloc + length < end) known->add(netloc, int32_t(end - netloc), false);
}

void NaEditUrlApp::ChangeScheme(const NqString& prefix, const char* editorText,
                                const char* scheme, NqString* newPrefix, NqString* newRest) {
    NqString url;
    if (!GetEnteredUrl(prefix, editorText, &url)) url.set("");
    NqString p, r;
    SplitUrl(url.text(), &p, &r);
    if (scheme && *scheme) { // the new scheme in the label, the rest in the editor
        NqString shown = NqString::concat(scheme, r);
        SplitUrl(shown.text(), newPrefix, newRest);
        return;
    }
    // "Custom": no label; the whole URL (or the old scheme) in the editor.
    NqString whole = NqString::concat(p, r);
    newPrefix->set("");
    *newRest = whole.isEmpty() ? prefix : whole;
}
