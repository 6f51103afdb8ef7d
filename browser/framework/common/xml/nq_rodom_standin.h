// What the DOM and the handset description use of the suite's graphics, content, toolkit,
// network and application modules: colour literals through the graphics module's parser
// (nq_color.h), images through the toolkit's picture reader, and the modules' readers of the
// handset description.
#pragma once

#include <cstdint>

#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"

class NqRODom;
struct NqRODomNode;

#include "browser/framework/graphics/nq_color.h"

#include "browser/framework/view/skin/nq_image.h"

#include "browser/framework/view/transition/NqTransition.h"
#include "browser/framework/net/nq_net_config.h"
class NqSMS {
  public:
    static void ParseHandsetSettings(NqRODom* dom, const NqRODomNode* element);
};
#include "browser/framework/view/widget/NqWidget.h"
