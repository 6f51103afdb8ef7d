package com.veltra.net.url;

import java.util.ArrayList;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/** A response's header fields in arrival order; field 0 may be a status line without a key. */
final class HeaderList {
    private final ArrayList keys = new ArrayList(), values = new ArrayList();

    void add(String key, String value) {
        keys.add(key);
        values.add(value);
    }

    void clear() {
        keys.clear();
        values.clear();
    }

    int size() { return keys.size(); }

    /** The last value of the field, the name without case. */
    String get(String name) {
        for (int i = keys.size() - 1; i >= 0; i--) {
            String k = (String) keys.get(i);
            if (name == null ? k == null : name.equalsIgnoreCase(k)) return (String) values.get(i);
        }
        return null;
    }

    String key(int n) { return n >= 0 && n < keys.size() ? (String) keys.get(n) : null; }
    String value(int n) { return n >= 0 && n < values.size() ? (String) values.get(n) : null; }

    Map map() {
        HashMap m = new HashMap();
        for (int i = 0; i < keys.size(); i++) {
            Object k = keys.get(i);
            List l = (List) m.get(k);
            if (l == null) m.put(k, l = new ArrayList());
            l.add(values.get(i));
        }
        HashMap out = new HashMap();
        for (java.util.Iterator i = m.entrySet().iterator(); i.hasNext();) {
            Map.Entry e = (Map.Entry) i.next();
            out.put(e.getKey(), Collections.unmodifiableList((List) e.getValue()));
        }
        return Collections.unmodifiableMap(out);
    }
}
