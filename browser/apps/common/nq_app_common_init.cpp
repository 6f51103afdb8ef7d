// The start and stop of the applications' shared services: the tab manager's view factory
// (with the application launcher) and the icon registry (first of the toolkit's level).
#include "browser/apps/common/NqIconRegistry.h"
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

TabManagerInit gTabManagerInit;
IconRegistryInit gIconRegistryInit;

} // namespace
