// The bookmark form ("bookmarks" in the application table): a bookmark's name, URL and folder,
// for a new bookmark (saved on OK) or a stored one (each change written at once).
#pragma once

#include <cstdint>

#include "browser/apps/bookmarks/NaBookmark.h"
#include "browser/framework/view/NqApplication.h"

class NqTextView;
class NaBookmarkEvent;

class NaBookmarkApp : public NqApplication {
  public:
    enum Mode : int32_t {
        kNone = 0,
        kNewWithoutUrl = 1, // the URL editor first, then the name prompt
        kEditing = 2,       // a stored item: every change written at once
        kNewWithUrl = 3,    // written on OK
    };
    enum : uint32_t {
        kLayout = 25023,
        kOK = 17013,
        kEditUrl = 17820,
        kRename = 17007,
        kMove = 17008,
        kCancel = 17014,
    };

    NaBookmarkApp();
    ~NaBookmarkApp() override; // posts the caller's response
    // The form from its layout (one reference); nil without resources or one of its views.
    static NqApplication* Create();
    bool HandleEvent(NqEvent* event) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    void onDraw(NqCanvas* canvas) override;

    int32_t mode() const { return fMode; }
    const NaBookmarkItem& item() const { return fItem; }
    // The last notice and prompt texts shown (for the host tool and tests).
    const NqString& lastNotice() const { return fLastNotice; }
    const NqString& lastPrompt() const { return fLastPrompt; }
    uint32_t lastDialog() const { return fDialog; }
    // The text a view shows: "name", "url" or "folder".
    void viewText(const char* name, NqString* out) const;

  private:
    void start(NqEvent* request);
    void refresh();
    bool save();
    void quit();
    void promptName(uint32_t text, const char* initial);
    void openUrlEditor();
    void bookmarkEvent(NaBookmarkEvent* event);
    void notice(uint32_t text, uint16_t answerCode);

    NqTextView* fViewName = nullptr;
    NqTextView* fViewUrl = nullptr;
    NqTextView* fViewFolder = nullptr;
    NaBookmarkStore* fStore = nullptr;
    NaBookmarkItem fItem;
    NqEvent* fResponse = nullptr;
    int32_t fMode = kNone;
    bool fQuitting = false;
    uint32_t fDialog = 0;
    NqString fLastNotice;
    NqString fLastPrompt;
};

// The application table's factory of "bookmarks".
NqApplication* bookmarks();
