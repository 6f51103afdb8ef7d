// What the engine's entry points use of the browser services and dialogs, gathered for them:
// the content slave and its results (slave/nav_slave.h), the dialogs (dialog/nav_dialog.h) and
// the services (services/browser_services.h).
#pragma once

#include "browser/engine/browser/dialog/nav_dialog.h"
#include "browser/engine/browser/services/browser_services.h"
#include "browser/engine/browser/slave/nav_slave.h"
