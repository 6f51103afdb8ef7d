// A progress dialog model owned by one caller: a label, a value and a maximum (0: a plain busy
// indicator), mirrored into a progress view of an application container by procedure events
// posted to the container, so that the caller may run in any application context. Dialogs are
// numbered 1, 2, 3, ... in the order they are shown.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"

class NqAppContainer;
class NqProgressView;
class NqView;

class NqProgressDlg : public NqRefCnt {
  public:
    enum : uint16_t { kShow_Evt, kClose_Evt, kLabel_Evt, kValue_Evt, kEvtCount };

    explicit NqProgressDlg(int32_t max);
    ~NqProgressDlg() override;

    // In the application container of the view, or the front one without a view; nothing when
    // already shown.
    void show(NqView* view);
    void close();
    void setLabel(const char* text);
    void setValue(int32_t value);

    int32_t getValue() const { return fValue; }
    int32_t getMax() const { return fMax; }
    const char* getLabel() const { return fLabel; }
    uint32_t getDlgID() const { return fDlgID; }
    uint32_t getHost() const { return fHost; }

    // The container's progress view of a dialog number, nil when it has none.
    static NqProgressView* FindView(NqAppContainer* ac, uint32_t dlgID);

  private:
    void post(uint16_t kind);

    char* fLabel = nullptr;
    int32_t fValue = 0;
    int32_t fMax;
    uint32_t fHost = 0;
    uint32_t fDlgID = 0;
};
