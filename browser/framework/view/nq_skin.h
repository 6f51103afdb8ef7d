// What the views use of the UI skin: its colours and backgrounds.
#pragma once

#include "browser/framework/view/skin/NqUISkin.h"
