// URL entry: the requests to the "editurl" service and their parameters ("url", "title",
// "maxUrlBytes"), the checks and splits of an entered URL, and the completion source of the
// URL editor.
#pragma once

#include <cstdint>

#include "browser/framework/text/nq_string.h"
#include "browser/framework/text/nq_string_bag.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/widgets/textedit/NqEntryHistory.h"

class NqEvent;
class NqTextEditView;
class NqTextView;

// The URL entry screen ("editurl" in the application table; the service "editurl"): a scheme
// label above a three-line URL editor with completions from the history, OK, Cancel and an
// "Advanced" submenu of schemes (http://, https://, Custom). A request's response goes back
// when the screen closes, with "url" after a good OK and without it after Cancel; started
// without a request, OK opens the URL in the browser.
class NaEditUrlApp : public NqApplication {
  public:
    enum : int32_t { kDefaultMaxUrlBytes = 1024, kMaxUrlBytes = 32767 };
    static constexpr uint32_t kLayout = 25008; // a string resource holding the mark-up
    static constexpr uint32_t kSchemeCommand = 18005;

    NaEditUrlApp();
    ~NaEditUrlApp() override;
    // The screen from its layout (one reference); nil without resources or views.
    static NqApplication* Create();
    bool HandleEvent(NqEvent* event) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    void onDraw(NqCanvas* canvas) override;
    // Shows a URL: mode 0 splits it into the label's scheme and the editor's rest (an empty
    // URL keeps the scheme); mode 1 puts it whole in the editor (the scheme when it is empty).
    void setUrlText(const char* url, int32_t mode);
    void setScheme(const char* scheme);
    void accept();
    void cancel();
    void changeScheme(const char* scheme);
    const NqString& scheme() const { return fPrefix; }
    int32_t maxUrlBytes() const { return fMaxBytes; }
    NqTextEditView* editor() const { return fEditor; }
    void editorText(NqString* out) const;

    // Sends a request to "editurl" addressed like the response's target, with the URL, the
    // title and the limit (each only when given or non-zero); an untaken request answers the
    // response with 0.
    static void Request(NqEvent* response, const char* url, const char* title, int32_t maxBytes);
    // "url", or the "url" of a service event's URL query; nil when neither.
    static const char* GetUrl(NqEvent* event);
    static const char* GetTitle(NqEvent* event);
    static int32_t GetMaxUrlBytes(NqEvent* event); // 1024 when absent
    static void SetUrl(NqEvent* event, const char* url);
    static void SetTitle(NqEvent* event, const char* title);
    static void SetMaxUrlBytes(NqEvent* event, int32_t bytes); // 0 is not added
    // The limit a request sets: its "maxUrlBytes" (1024 when absent), at most 32767.
    static int32_t RequestLimit(NqEvent* request);
    // The editor's character limit: the URL limit less the scheme shown in the label.
    static int32_t EditorLimit(int32_t maxBytes, int32_t schemeBytes);

    // The length of the scheme prefix ("http://": the scheme from the first character, its
    // ":" and up to two "/"); 0 without a scheme.
    static int32_t SplitScheme(const char* url);
    static void SplitUrl(const char* url, NqString* prefix, NqString* rest);
    // The scheme prefix followed by the trimmed editor text; false when that text is empty.
    static bool GetEnteredUrl(const NqString& prefix, const char* editorText, NqString* out);
    // The label's prefix and the editor's text after a change of scheme: a scheme replaces the
    // entered URL's; an empty one ("Custom") moves the whole URL into the editor.
    static void ChangeScheme(const NqString& prefix, const char* editorText, const char* scheme,
                             NqString* newPrefix, NqString* newRest);
    // Fixes a "file:" URL to one slash after the scheme, then checks: ASCII only, no longer
    // than maxBytes (a longer URL is refused, never cut) and well formed.
    static bool ValidateUrl(NqString* url, int32_t maxBytes);
    // Adds a history URL's host (with the "/" that follows it) once, and the URL without its
    // scheme when it goes on after the host.
    static void CollectHistoryUrl(const NqString& url, NqStringBag* known, NqStringBag* hosts);

  private:
    void quit();
    NqTextEditView* fEditor = nullptr;
    NqTextView* fSchemeLabel = nullptr;
    NqString fPrefix;
    int32_t fMaxBytes = kDefaultMaxUrlBytes;
    NqEvent* fResponse = nullptr;
    bool fQuitting = false;
};

// The application table's factory of "editurl".
NqApplication* editurl();

// The URL editor's completions: "www." for the start of it, the known texts that begin with
// the typed text, and the common endings after a typed dot.
class NaUrlTextPredictor : public NqAutofillTextPredictor {
  public:
    // The endings are ";"-separated lists: after a host, and after a "/".
    NaUrlTextPredictor(const char* hostEndings = "com;net;org;edu;gov",
                       const char* pathEndings = "html;htm;wml;xml");
    NqStringBag& known() { return fKnown; }
    void Predict(const char* text, int32_t length, NqStringBag* out) override;
    // The part of a text to keep unselected: through its first "www.", or before it when
    // "www." ends the text; empty without "www.". The selection is -1.
    void Complete(NqString* text, int32_t* selection) override;

  private:
    NqStringBag fKnown;
    NqString fHostEndings;
    NqString fPathEndings;
};
