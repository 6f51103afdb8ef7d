// Reference objects.
#include "browser/framework/agl/impulse/hsGRefObject.h"

#include "browser/framework/agl/utils/hsGTypes.h"

void hsGRefObject::Release() {
    if (fRefCnt < 1) hsGThrowBadState();
    if (fRefCnt == 1)
        delete this;
    else
        fRefCnt--;
}
