// The settings engine: an application whose screens come from a tree of settings. The
// application gives a store (values and the tree's mark-up); each request rebuilds the tree and
// opens the element its URL path names (the root when none), on a stack of at most ten screens.
// Back on the first screen quits; the request's response gets result 1 when the application ends.
#pragma once

#include <cstdint>

#include "browser/framework/view/NqApplication.h"

class NaSettingElement;
class NaSettingsStore;

constexpr int32_t kNaSettingsMaxStack = 10;

class NqCanvas;
class NaSettingsApp : public NqApplication {
  public:
    NaSettingsApp();
    ~NaSettingsApp() override;
    bool HandleEvent(NqEvent* event) override;
    // A white page behind the screens (their layers draw only their own views).
    void onDraw(NqCanvas* canvas) override;
    void postLayout() override;

    virtual NaSettingsStore* getStore() = 0;
    // The element factory: applications answer their own types and call CreateElement for the
    // rest. A new reference, or nil (unknown type, empty element, a tree too deep).
    virtual NaSettingElement* createElement(const NqRODom* dom, const NqRODomNode* node);
    NaSettingElement* CreateElement(const NqRODom* dom, const NqRODomNode* node);

    // Rebuilds the tree from the store; false when it makes no root.
    bool LoadRoot(NaSettingsStore* store);
    void Open(NaSettingElement* element);
    // False at the depth limit (nothing stored past the stack).
    bool Push(NaSettingElement* element);
    void Pop();
    // Closes every open screen.
    void CloseAll();

    NaSettingElement* getRoot() const { return fpSettingsRoot; }
    NaSettingElement* getCurrent() const;
    int32_t getDepth() const { return fElementStackDepth; }
    NaSettingElement* at(int32_t depth) const;
    // Serves a request for the path (nil: the root).
    void serve(const char* path);

  private:
    NaSettingElement* fpSettingsRoot = nullptr;
    NaSettingElement* fElementStack[kNaSettingsMaxStack] = {};
    int32_t fElementStackDepth = 0;
    int32_t fInflateDepth = 0; // elements being made, nested
    NqEvent* fResponse = nullptr;
};
