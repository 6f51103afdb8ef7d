// The toolkit's fuzz targets run without the device layer's predictive inputer: the handset
// description's "t9input" element is read by nobody.
#include "ruda/klvn/devlayer/input/nq_text_inputer_t9.h"

void NqTextInputer_T9::ReadHandsetOptions(NqRODom*, const NqRODomNode*) {}
