// The start and stop of the applications' shared services: the tab manager's view factory
// (with the application launcher), the icon registry (first of the toolkit's level) and the
// justify layout's factory (first of the applications' level).
#include "browser/apps/common/NqIconRegistry.h"
#include "browser/apps/common/NqJustifyLayout.h"
#include "browser/apps/common/NqTabManager.h"
#include "browser/framework/core/init_object.h"

namespace {

class TabManagerInit : public NqInitObject {
  public:
    TabManagerInit() : NqInitObject(kAppLauncher) {}
    void Init() override { NqTabManager::RegisterFactory(); }
    void Terminate() override { NqTabManager::UnregisterFactory(); }
};

class IconRegistryInit : public NqInitObject {
  public:
    IconRegistryInit() : NqInitObject(kFirstToolkit) {}
    void Init() override { NqIconRegistry::Start(); }
    void Terminate() override { NqIconRegistry::Stop(); }
};

class JustifyLayoutInit : public NqInitObject {
  public:
    JustifyLayoutInit() : NqInitObject(kFirstApplication) {}
    void Init() override { NqJustifyLayout::RegisterFactory(); }
    void Terminate() override { NqJustifyLayout::UnregisterFactory(); }
};

TabManagerInit gTabManagerInit;
JustifyLayoutInit gJustifyLayoutInit;
IconRegistryInit gIconRegistryInit;

} // namespace
