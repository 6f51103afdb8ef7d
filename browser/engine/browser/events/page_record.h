// The navigation page record of a page to be saved (108 bytes): what the saved pages keep of
// the active page (its URL, title, request block, current variables) and what saving it stores
// (its document, content kind, flags, extra word, whether only its resources go, and the list
// of loads of its resources). The navigation fills and saves it
// (browser/engine/browser/events/page_record.cpp).
#pragma once

#include <cstdint>

struct NqMID;

struct NavPageRecord {
    uint32_t url;         // handle of the page URL
    uint32_t title;       // handle of the title, 0 none
    uint32_t requestData; // handle of the request block (post data), 0 a GET
    uint32_t variables;   // handle of the current variable list, 0 none
    uint32_t body;        // handle of the page's document
    uint16_t kind;        // the document's content kind
    uint8_t resourcesOnly;
    uint8_t pad;
    uint32_t flags, extra;
    uint32_t loads; // handle of SnapshotLoad records, loadCount of them (each holds its URL and data)
    int32_t loadCount;
    uint32_t reserved[17];
};
static_assert(sizeof(NavPageRecord) == 108);

// Fills the record (a zeroed handle of 108 bytes) from the active navigation context; false
// when there is no page.
bool NavFillPageRecord(NqMID* record);
bool NavPageRecordSavable(NqMID* record);
void NavPageRecordEstimate(NqMID* record, int32_t* bytes, int32_t* entries);
// Saves the recorded page under the sequence: the status of SnapshotSave; *munged the saved
// page's URL (a new handle) or null.
int32_t NavPageRecordSave(NqMID* record, uint32_t sequence, NqMID** munged);
// Releases what the record holds (its handle stays).
void NavPageRecordFree(NqMID* record);
