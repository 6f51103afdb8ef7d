// What the framework's resources, locales and clipboard list ask of the device port: the
// device's locale table, its resource hook and its clipboard (the device layer's attributes),
// and the locales' display names (from the Java side).
#pragma once

#include "ruda/klvn/devlayer/dev_attributes.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"
