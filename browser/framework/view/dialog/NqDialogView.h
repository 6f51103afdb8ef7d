// The views that put a dialog on the screen: the dialog view (a layer with the skin's dialog
// frame around a content view, sized from the application's dialog area), the dialog layer a
// shown dialog gets, and the vanilla dialog view that grows around a title and a content view.
#pragma once

#include <cstdint>

#include "browser/framework/view/NqViewLayer.h"

class NqApplication;
class NqDialog;
class NqEvent;
class NqUISkin;

class NqDialogView : public NqViewLayer {
  public:
    explicit NqDialogView(int32_t intent);
    ~NqDialogView() override;
    // The widget factory's maker for "dialogview" (the type argument is the intent).
    static NqView* Create(const char* name, int32_t type, uint32_t flags);

    bool HandleEvent(NqEvent* event) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    void onDraw(NqCanvas* canvas) override;
    void sizeChanged() override;

    NqView* getContentView() const { return fContent; }
    int32_t getIntent() const { return fIntent; }
    // Places the layer in the application's dialog area and the content inside the insets.
    void layout();

  protected:
    int32_t fIntent;
    NqView* fContent;
    uint32_t fACID = 0;
};

class NqDialogLayer : public NqDialogView {
  public:
    NqDialogLayer(NqDialog* dialog, NqEvent* response);
    ~NqDialogLayer() override;

    bool HandleEvent(NqEvent* event) override;
    void onDrawOver(NqCanvas* canvas) override;
    bool hasDrawOver() const override { return true; }
    bool filterSoftKey(NqEvent* event) override;
    bool handleBack() override;

    NqDialog* getDialog() const { return fDialog; }
    uint32_t getDialogID() const { return fDialogID; }

  private:
    NqDialog* fDialog;
    uint32_t fDialogID;
    NqEvent* fResponse;
    bool fAllowUserDismissal;
    bool fMagic = false;
};

class NqVanillaDialogView : public NqView {
  public:
    NqVanillaDialogView(int32_t intent, uint32_t flags);
    void setPreferredSize(int32_t width, int32_t height);
    void getContentSize(NqSize* out) const;
    void setTitleView(NqView* view, int32_t gap);
    void setContentView(NqView* view);
    void onDraw(NqCanvas* canvas) override;
    void sizeChanged() override;
    // Fits the host (and the view) around the title and content.
    void fit();

  private:
    int32_t fIntent;
    NqRect fInset, fOutset;
    NqSize fMaxSize;
    int32_t fPrefWidth = 0, fPrefHeight = 0;
    NqView* fHost;
    NqView* fTitleView = nullptr;
    int32_t fTitleGap = 0;
    NqView* fContentView = nullptr;
    bool fBusy = false;
};

// The dialog area of an application (its bounds, less what the container keeps for itself).
void NqDialog_GetDialogArea(NqView* view, NqRect* out);
// Builds and pushes the dialog layer of a shown dialog (in the owner's context).
void NqDialog_Install(NqDialog* dialog, NqApplication* app, NqEvent* response);
// The device layer's hooks for dialog views of the magic application.
void DevDialogViewCreated(NqView* dialogView);
void DevDialogViewDestroyed(NqView* dialogView);
