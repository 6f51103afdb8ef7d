// Revisions of the interfaces between the device layer and the suite: one entry per interface
// header, "name$Revision: #n $". The device layer hands its list (built from these when it was
// compiled) to the suite's core group, which compares it with the list the suite was compiled
// with; a header's revision goes up whenever its interface changes.
#pragma once

#define DEV_REV_DEVLAYER "devlayer$Revision: #1 $"
#define DEV_REV_DEVLOOP "devloop$Revision: #1 $"
#define DEV_REV_EVCOMMON "evcommon$Revision: #1 $"
#define DEV_REV_IEVENT "ievent$Revision: #1 $"
#define DEV_REV_IRESOURCE "iresource$Revision: #2 $"

#define DEV_INTERFACE_REVISIONS                                                                    \
    DEV_REV_DEVLAYER DEV_REV_DEVLOOP DEV_REV_EVCOMMON DEV_REV_IEVENT DEV_REV_IRESOURCE
