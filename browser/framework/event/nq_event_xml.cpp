// Events read from event descriptions in a read-only DOM, e.g.
//     <event type="timer" fast16="3"><int name="count" value="2"/></event>
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_sink.h"

namespace {

// Reads the parameters of the element's children into the event; false when a child is refused.
bool read_params(const NqRODom* dom, const NqRODomNode* element, NqEvent* event) {
    for (const NqRODomNode* child = NqRODom::FirstChild(element); child;
         child = NqRODom::NextSibling(child)) {
        const char* name = NqRODom::GetAttr(child, "name");
        if (!name) continue;
        const char* tag = NqRODom::GetName(child);
        if (strcmp(tag, "bool") == 0) {
            bool value = false;
            dom->findBool(child, "value", &value);
            event->addBool(name, value);
        } else if (strcmp(tag, "event") == 0) {
            NqEvent* nested = NqEvent::FromXML(dom, child);
            if (nested) event->addEvent(name, nested);
        } else if (strcmp(tag, "int") == 0) {
            int32_t value = 0;
            dom->getAttrInts(child, "value", &value, 1);
            event->addInt(name, value);
        } else if (strcmp(tag, "scalar") == 0) {
            int32_t count = dom->getAttrScalars(child, "value", nullptr, 0);
            if (count > NqEvent::kFromXMLMaxScalars) return false;
            int32_t values[NqEvent::kFromXMLMaxScalars];
            count = count > 0 ? dom->getAttrScalars(child, "value", values, count) : 0;
            if (count > 0) event->addScalarArray(name, count, values);
        } else if (strcmp(tag, "string") == 0) {
            const char* value = NqRODom::GetAttr(child, "value");
            event->addString(name, value ? value : "");
        }
    }
    return true;
}

} // namespace

NqEvent* NqEvent::FromXML(const NqRODom* dom, const NqRODomNode* element) {
    if (!dom || !element || NqRODom::IsText(element)) return nullptr;
    const char* type_name = NqRODom::GetAttr(element, "type");
    if (!type_name ||
        strnlen(type_name, size_t(kNqEventTypeNameMax) + 1) > size_t(kNqEventTypeNameMax))
        return nullptr;
    uint16_t type;
    if (!LookupType(type_name, &type)) return nullptr;
    NqEvent* volatile event = nullptr;
    volatile bool read = false;
    NQ_TRY(frame) {
        event = new NqEvent(type, kNqInvalidEventSinkID);
        int32_t v = 0;
        if (dom->getAttrInts(element, "fast16", &v, 1) == 1) event->setFast16(uint16_t(v));
        v = 0;
        if (dom->getAttrInts(element, "fast32", &v, 1) == 1) event->setFast32(uint32_t(v));
        read = read_params(dom, element, event);
    }
    NQ_CATCH(frame) {
        read = false;
    }
    NQ_END_TRY
    if (!read) {
        delete event;
        return nullptr;
    }
    return event;
}
