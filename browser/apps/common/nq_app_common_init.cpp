// The start and stop of the applications' shared services: the tab manager's view factory
// (with the application launcher) and the icon registry (first of the toolkit's level).
#include <cstring>

#include "browser/apps/common/NqIconRegistry.h"
#include "browser/apps/common/NqTabManager.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/view/widget/NqWidget.h"

namespace {

NqView* tab_manager_factory(const char* name, int32_t, uint32_t) {
    return name && strcmp(name, "tabmanager") == 0 ? NqTabManager::Create() : nullptr;
}

class TabManagerInit : public NqInitObject {
  public:
    TabManagerInit() : NqInitObject(kAppLauncher) {}
    void Init() override { NqWidget::RegisterFactory(&tab_manager_factory); }
    void Terminate() override { NqWidget::UnregisterFactory(&tab_manager_factory); }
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
