// What the DOM and the handset description use of the suite's graphics, content, toolkit,
// network and application modules. Until those modules exist, nq_xml_standin.cpp holds the
// least behaviour behind their names: colour literals through the C library's colour parser
// and images through the toolkit's picture reader.
#pragma once

#include <cstdint>

#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"

class NqRODom;
struct NqRODomNode;

bool NqColorParse(const char* text, int32_t length, NqColor* color);

#include "browser/framework/view/skin/nq_image.h"

#include "browser/framework/view/transition/NqTransition.h"
#include "browser/framework/net/nq_net_config.h"
class NqSMS {
  public:
    static void ParseHandsetSettings(NqRODom* dom, const NqRODomNode* element);
};
#include "browser/framework/view/widget/NqWidget.h"
