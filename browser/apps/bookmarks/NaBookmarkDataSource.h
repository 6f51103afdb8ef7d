// A bookmark folder as the folder viewer shows it ("bookmark:#ID", the root for "bookmark:"):
// one row per child in folder order (string 0 the row's "bookmark:" URL, 1 the title, value 0
// the id, flag 8 for folders), the folder and bookmark icons, and the commands: Delete (a
// folder that still holds items is refused unless "non-empty-folder-deletable") and Delete All
// of the unlocked items, each confirmed first and told by a notice; Rename and New folder
// (folders only below the root) through the name prompt, asked again for a taken or empty name;
// the answer of the folder chooser (a "bookmark-event" code 8 with "childid") moving a row. The
// list follows the store's change events.
#pragma once

#include <cstdint>

#include "browser/apps/bookmarks/NaBookmark.h"
#include "browser/apps/common/NqFolderDataSource.h"
#include "browser/framework/content/nq_content.h"

class NqImage;

class NaBookmarkDataSource : public NqFolderDataSource {
  public:
    enum : uint32_t {
        kDelete = 17004,
        kDetails = 17005,
        kSend = 17006,
        kRename = 17007,
        kNewFolder = 17016,
        kDeleteAll = 17021,
        kFavorite = 17528,
        kHotkeys = 17539,
        kSetHomepage = 17814,
        kEditUrl = 17820,
    };
    NaBookmarkDataSource();
    ~NaBookmarkDataSource() override;
    // Shows the folder with the mode (0 pick, 1 normal): false when it cannot be read.
    bool setFolder(uint32_t folderId, int32_t mode);
    void reload();
    NqFolderEntry* createRow(int32_t row) override;
    NqImage* getImage(int32_t number, int32_t row) override;
    bool HandleEvent(NqEvent* event) override;
    // The folder's keys outside the list, a folder row's or a bookmark row's (none for the
    // third kind), passed through the list's soft-key visitor (a locked row; folders to move
    // to); in pick mode without the entries marked "nopick"; "Folder" inactive below the root.
    NqSoftKeys* getSoftKeys(int32_t row) override;

    uint32_t rowId(int32_t row);
    bool rowIsFolder(int32_t row);
    const NaBookmarkItem& folder() const { return fFolder; }
    NaBookmarkDbStore* store() const { return fStore; }
    // The text of the last notice shown and of the last name prompt (for the tools and tests).
    const NqString& lastNotice() const { return fLastNotice; }
    const NqString& lastPrompt() const { return fLastPrompt; }

  private:
    void notice(uint32_t text, const char* title);
    void prompt(uint16_t code, uint32_t row, uint32_t text, const char* initial);
    void confirmed(NaBookmarkEvent* event);
    void named(NaBookmarkEvent* event);
    void moved(NaBookmarkEvent* event);
    bool rowCommand(uint32_t command, int32_t row);
    void urlEdited(NaBookmarkEvent* event);

    NaBookmarkDbStore* fStore;
    NaBookmarkItem fFolder;
    int32_t fMode = 1;
    bool fListening = false;
    void buildMenus();
    NqImage* fFolderIcon = nullptr;
    NqImage* fBookmarkIcon = nullptr;
    NqSoftKeys* fFolderRowKeys = nullptr;
    NqSoftKeys* fItemKeys = nullptr;
    NqString fLastNotice;
    NqString fLastPrompt;
    NqString fPendingHomepage;
};

// The ten hot keys as a list: each row the title of the bookmark its key opens, or "Unassigned"
// for a free key and for one whose id names a folder or an item that is gone (such a key is
// freed when its name is needed). "Assign" asks the bookmark picker for a bookmark (its answer
// a "bookmark-event" code 12 with the picked URL); "Delete" frees the key. Every change is
// written at once.
class NaBookmarkHotkeysDataSource : public NqFolderDataSource {
  public:
    enum : uint32_t { kAssign = 17540, kDelete = 17541 };
    NaBookmarkHotkeysDataSource();
    ~NaBookmarkHotkeysDataSource() override;
    bool init();
    NqFolderEntry* createRow(int32_t row) override;
    bool HandleEvent(NqEvent* event) override;
    uint32_t keyId(int32_t row) const { return fKeys.get(row); }
    // The key's bookmark: the id becomes the row's (a "bookmark:#ID" URL); false for a URL
    // that names no bookmark.
    bool assign(int32_t row, const char* url);

  private:
    bool write(int32_t row);
    NaBookmarkDbStore* fStore;
    NaBookmarkHotkeys fKeys;
    NqString fUnassigned;
};

// The "bookmark" scheme: a folder content for a folder's URL sent to the folder service, a
// bookmark's page opened; a URL that names nothing is not handled.
void NaBookmarkScheme_Register();
bool NaBookmarkSchemeProc(uint16_t message, const char* path, NqEvent* response, int32_t* result,
                          NqEvent* request);
// A folder content for the folder (its data source made on first use); mode 0 picks.
NqContent* NaBookmarkContentNew(uint32_t folderId, int32_t mode);
