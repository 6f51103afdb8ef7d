// The glue of saved pages: a page record of the active page, wrapped for the saved-pages
// application, its URL, title, request data, variables and size, and saving it under a
// sequence.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"

struct NqMID;
class NqString;

// Holds one handle of a 108-byte navigation page record (nav_page_record.h); its destruction
// frees the record's contents and releases the handle.
class TVSnapshotPage : public NqRefCnt {
  public:
    explicit TVSnapshotPage(NqMID* record);
    ~TVSnapshotPage() override;
    NqMID* record() const { return fContext; }

  private:
    NqMID* fContext;
};

TVSnapshotPage* TVSnapshotCapture(); // one reference, the caller's; null without a page
bool TVSnapshotSavable(TVSnapshotPage* page);
void TVSnapshotGetUrl(TVSnapshotPage* page, NqString* out);
void TVSnapshotGetTitle(TVSnapshotPage* page, NqString* out);
NqMID* TVSnapshotGetRequestData(TVSnapshotPage* page); // without a new reference
NqMID* TVSnapshotGetVars(TVSnapshotPage* page);        // without a new reference
void TVSnapshotEstimate(TVSnapshotPage* page, int32_t* bytes, int32_t* entries);
int32_t TVSnapshotSave(TVSnapshotPage* page, uint32_t sequence); // 0 saved, 1, 2 or 4

// Hands the saved-pages application the calls above (and the engine's refresh of a saved page)
// as its engine (NaSnapshotSetEngine); the glue's start does it.
void TVSnapshotInstall();
