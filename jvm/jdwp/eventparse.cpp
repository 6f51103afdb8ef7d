// The modifiers of an EventRequest Set as they stand in the command data.
#include "jvm/jdwp/eventparse.h"

#include <cstring>

void jdwp_free(void* block);

u32 eventRequest_readModifier(InStream* in, RawModifier* m) {
    memset(m, 0, sizeof *m);
    m->kind = instream_readByte(in);
    if (in->error) return in->error;
    switch (m->kind) {
    case 1: // Count
    case 2: // Conditional
        m->value[0] = instream_readInt(in);
        break;
    case 3:  // ThreadOnly
    case 4:  // ClassOnly
    case 11: // InstanceOnly
        m->id[0] = instream_readId(in);
        break;
    case 5: // ClassMatch
    case 6: // ClassExclude
        m->pattern = instream_readString(in);
        break;
    case 7: // LocationOnly
        m->type_tag = instream_readByte(in);
        m->id[0] = instream_readId(in);
        m->id[1] = instream_readId(in);
        m->index = instream_readLong(in);
        break;
    case 8: // ExceptionOnly
        m->id[0] = instream_readId(in);
        m->flag[0] = instream_readByte(in);
        m->flag[1] = instream_readByte(in);
        break;
    case 9: // FieldOnly
        m->id[0] = instream_readId(in);
        m->id[1] = instream_readId(in);
        break;
    case 10: // Step
        m->id[0] = instream_readId(in);
        m->value[0] = instream_readInt(in);
        m->value[1] = instream_readInt(in);
        break;
    default:
        return 103;
    }
    if (in->error) {
        jdwp_free(m->pattern);
        m->pattern = nullptr;
        return in->error;
    }
    return 0;
}
