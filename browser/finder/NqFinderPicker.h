// The file picker's requests and replies: other applications ask one of the picker services
// ("picker-files", "picker-vcal", "picker-vcard") to let the user choose a file; the request
// carries the folder filter, the pick type, the select verb, whether several entries may be
// marked and the entry to select first. The reply carries the picked URL ("finderPick") and the
// bag of picked URLs ("finderPickList").
#pragma once

#include <cstdint>

#include "browser/finder/NqFinder.h"
#include "browser/framework/common/nq_array.h"
#include "browser/framework/text/nq_string.h"

class NqApplication;
class NqEvent;
class NqRefCnt;
class NqSharedStringBag;

extern const char kNqPickFilter[];           // "filter"
extern const char kNqPickType[];             // "picktype"
extern const char kNqPickAllowMultiSelect[]; // "allowMultiSelect"
extern const char kNqPickInitialSelection[]; // "initialSelection"
extern const char kNqPickSelectVerb[];       // "pickselectverb"
extern const char kNqPickReply[];            // "finderPick"
extern const char kNqPickReplyList[];        // "finderPickList"

// The picker: a finder that passes the caller's filter, pick type and select verb on to every
// folder it opens, puts the folder views into picker mode and answers with the picked URL or
// URLs instead of showing them. A picker that closes without a pick answers without them.
class NqFinderPicker : public NqFinder {
  public:
    enum PickType : int32_t { kNoPickType = 0, kRolePick = 1, kCategoryPick = 2 };

    static const char* AppName();
    static NqApplication* Factory();

    explicit NqFinderPicker(uint32_t flags = 0);
    ~NqFinderPicker() override;
    bool HandleEvent(NqEvent* event) override;
    void prepareRequest(NqServiceEvent* request) override;
    void configureView(NqView* view) override;
    int32_t getPickType() const { return fPickType; }
    NqRefCnt* getFilterObject() const { return fpFilter; }

    // Each builds a request that carries the response (may be nil) and sends it to its service.
    static void PickFiles(NqEvent* response, const char* categoryURL, NqRefCnt* filter,
                          int32_t pickType, NqRefCnt* selectVerb, bool allowMultiSelect,
                          const char* initialSelection);
    // Takes over the masks of the list.
    static void PickFilesByRoles(NqEvent* response, NqTArray<uint32_t>* roles, NqRefCnt* selectVerb,
                                 const char* initialSelection);
    static void PickFilesByRole(NqEvent* response, uint32_t roles, NqRefCnt* selectVerb,
                                const char* initialSelection);
    static void PickInCategory(NqEvent* response, const char* categoryURL, NqRefCnt* filter,
                               bool allowMultiSelect, const char* initialSelection);
    static void PickImages(NqEvent* response, NqRefCnt* filter, bool allowMultiSelect,
                           const char* initialSelection);
    static void PickSounds(NqEvent* response, NqRefCnt* filter, bool allowMultiSelect,
                           const char* initialSelection);
    static void PickVideo(NqEvent* response, NqRefCnt* filter, bool allowMultiSelect,
                          const char* initialSelection);
    static void PickVCal(NqEvent* response, NqRefCnt* filter, bool allowMultiSelect,
                         const char* initialSelection);
    static void PickVCard(NqEvent* response, NqRefCnt* filter, bool allowMultiSelect,
                          const char* initialSelection);

    // Readers and writers of the parameters; object readers answer one more reference.
    static void SetFilter(NqEvent* e, NqRefCnt* filter);
    static NqRefCnt* GetFilter(const NqEvent* e);
    static void SetPickType(NqEvent* e, int32_t type);
    static int32_t GetPickType(const NqEvent* e); // 0 when absent
    static void SetAllowMultiSelect(NqEvent* e, bool allow);
    static bool GetAllowMultiSelect(const NqEvent* e); // false when absent
    static void SetInitialSelection(NqEvent* e, const char* url);
    static bool GetInitialSelection(const NqEvent* e, NqString* out);
    // The select verb is a pair of texts (NqStringPairRef): the Select key's label and the
    // label of the row that picks the folder shown.
    static void SetSelectVerb(NqEvent* e, NqRefCnt* verb);
    static NqRefCnt* GetSelectVerb(const NqEvent* e);
    static void SetPick(NqEvent* reply, const char* url);
    static const char* GetPick(const NqEvent* reply); // nil when absent
    static void SetPickList(NqEvent* reply, NqSharedStringBag* urls);
    static NqSharedStringBag* GetPickList(const NqEvent* reply);

    // The URL of a service event (asserted to be one).
    static void SetURL(NqEvent* e, const char* url);
    static const char* GetURL(NqEvent* e);

  private:
    NqRefCnt* fpFilter = nullptr;
    int32_t fPickType = 0;
    uint8_t fAllowMultiSelect = 0;
    NqString fInitialSelection;
    NqRefCnt* fpSelectVerb = nullptr;
};

// The picker module's stop: the shared filters are released.
void NqFinderPicker_Stop();
