// The grid picker: a reference-counted model of pickable texts (one per cell) with a reply
// event, shown in a dialog layer as a grid picker view; the chosen cell's insert text goes back
// in the reply event under the reply id.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/widgets/NqGridView.h"

class NqEvent;

class NqGridPicker : public NqRefCnt {
  public:
    NqGridPicker(const char* const* texts, int32_t count, NqEvent* reply, const char* replyID);
    ~NqGridPicker() override;
    // The cell count; the cell size (16.16) goes to the out values.
    virtual int32_t cellCount(int32_t* width, int32_t* height) const;
    virtual void drawCell(NqCanvas* canvas, const NqRect& bounds, int32_t index, bool focused);
    // Adds the cell's insert text (index >= 0) and posts the reply, once.
    virtual void reply(int32_t index);

    const char* displayText(int32_t index) const;
    const char* insertText(int32_t index) const;

    // A picker over the characters of a UTF-8 text, or over an array of texts, shown at once
    // in the current application (with no application or no cells the reply goes at once with
    // -1).
    static void Open(const char* text, NqEvent* reply, const char* replyID);
    static void OpenList(const char* const* texts, int32_t count, NqEvent* reply,
                         const char* replyID);

  protected:
    // Shows the picker (one reference taken over) with the focus on a cell.
    static void Show(NqGridPicker* picker, int32_t focus = 0);
    // The reply event, handed over once (nil afterwards).
    NqEvent* takeReply() {
        NqEvent* e = fReply;
        fReply = nullptr;
        return e;
    }

  private:
    NqString* fTexts;
    int32_t fCount;
    NqEvent* fReply;
    NqString fReplyID;
};

class NqGridPickerView : public NqGridView {
  public:
    NqGridPickerView(NqGridPicker* picker, uint32_t flags);
    ~NqGridPickerView() override;
    bool HandleEvent(NqEvent* event) override;
    void drawCell(NqCanvas* canvas, const NqRect& bounds, int32_t index, bool focused) override;
    NqGridPicker* getPicker() const { return fPicker; }

  private:
    NqGridPicker* fPicker;
};
