package java.util;

public abstract class AbstractMap implements Map {
    transient volatile Set keySet = null;
    transient volatile Collection values = null;

    protected AbstractMap() {}
    public int size() { return entrySet().size(); }
    public boolean isEmpty() { return size() == 0; }
    public boolean containsValue(Object value) {
        for (Iterator i = entrySet().iterator(); i.hasNext();) {
            Object v = ((Entry) i.next()).getValue();
            if (value == null ? v == null : value.equals(v)) return true;
        }
        return false;
    }
    public boolean containsKey(Object key) {
        for (Iterator i = entrySet().iterator(); i.hasNext();) {
            Object k = ((Entry) i.next()).getKey();
            if (key == null ? k == null : key.equals(k)) return true;
        }
        return false;
    }
    public Object get(Object key) {
        for (Iterator i = entrySet().iterator(); i.hasNext();) {
            Entry e = (Entry) i.next();
            if (key == null ? e.getKey() == null : key.equals(e.getKey())) return e.getValue();
        }
        return null;
    }
    public Object put(Object key, Object value) { throw new UnsupportedOperationException(); }
    public Object remove(Object key) {
        for (Iterator i = entrySet().iterator(); i.hasNext();) {
            Entry e = (Entry) i.next();
            if (key == null ? e.getKey() == null : key.equals(e.getKey())) {
                Object old = e.getValue();
                i.remove();
                return old;
            }
        }
        return null;
    }
    public void putAll(Map t) {
        for (Iterator i = t.entrySet().iterator(); i.hasNext();) {
            Entry e = (Entry) i.next();
            put(e.getKey(), e.getValue());
        }
    }
    public void clear() { entrySet().clear(); }
    public Set keySet() {
        if (keySet == null) {
            keySet = new AbstractSet() {
                public Iterator iterator() {
                    return new Iterator() {
                        private Iterator i = entrySet().iterator();
                        public boolean hasNext() { return i.hasNext(); }
                        public Object next() { return ((Entry) i.next()).getKey(); }
                        public void remove() { i.remove(); }
                    };
                }
                public int size() { return AbstractMap.this.size(); }
                public boolean contains(Object k) { return AbstractMap.this.containsKey(k); }
            };
        }
        return keySet;
    }
    public Collection values() {
        if (values == null) {
            values = new AbstractCollection() {
                public Iterator iterator() {
                    return new Iterator() {
                        private Iterator i = entrySet().iterator();
                        public boolean hasNext() { return i.hasNext(); }
                        public Object next() { return ((Entry) i.next()).getValue(); }
                        public void remove() { i.remove(); }
                    };
                }
                public int size() { return AbstractMap.this.size(); }
                public boolean contains(Object v) { return AbstractMap.this.containsValue(v); }
            };
        }
        return values;
    }
    public abstract Set entrySet();
    public boolean equals(Object o) {
        if (o == this) return true;
        if (!(o instanceof Map)) return false;
        Map t = (Map) o;
        if (t.size() != size()) return false;
        try {
            for (Iterator i = entrySet().iterator(); i.hasNext();) {
                Entry e = (Entry) i.next();
                Object key = e.getKey(), value = e.getValue();
                if (value == null) {
                    if (!(t.get(key) == null && t.containsKey(key))) return false;
                } else if (!value.equals(t.get(key))) {
                    return false;
                }
            }
        } catch (ClassCastException e) {
            return false;
        } catch (NullPointerException e) {
            return false;
        }
        return true;
    }
    public int hashCode() {
        int h = 0;
        for (Iterator i = entrySet().iterator(); i.hasNext();) h += i.next().hashCode();
        return h;
    }
    public String toString() {
        StringBuffer b = new StringBuffer("{");
        Iterator i = entrySet().iterator();
        boolean more = i.hasNext();
        while (more) {
            Entry e = (Entry) i.next();
            Object key = e.getKey(), value = e.getValue();
            b.append(key == this ? "(this Map)" : String.valueOf(key)).append('=');
            b.append(value == this ? "(this Map)" : String.valueOf(value));
            more = i.hasNext();
            if (more) b.append(", ");
        }
        return b.append('}').toString();
    }
    protected Object clone() throws CloneNotSupportedException {
        AbstractMap result = (AbstractMap) super.clone();
        result.keySet = null;
        result.values = null;
        return result;
    }

    /** A plain key and value pair. */
    static class SimpleEntry implements Entry {
        Object key, value;
        SimpleEntry(Object key, Object value) { this.key = key; this.value = value; }
        SimpleEntry(Entry e) { this(e.getKey(), e.getValue()); }
        public Object getKey() { return key; }
        public Object getValue() { return value; }
        public Object setValue(Object v) {
            Object old = value;
            value = v;
            return old;
        }
        public boolean equals(Object o) { return entryEquals(this, o); }
        public int hashCode() { return entryHash(key, value); }
        public String toString() { return key + "=" + value; }
    }
    static boolean entryEquals(Entry e, Object o) {
        if (!(o instanceof Entry)) return false;
        Entry f = (Entry) o;
        return eq(e.getKey(), f.getKey()) && eq(e.getValue(), f.getValue());
    }
    static int entryHash(Object key, Object value) {
        return (key == null ? 0 : key.hashCode()) ^ (value == null ? 0 : value.hashCode());
    }
    static boolean eq(Object a, Object b) { return a == null ? b == null : a.equals(b); }
}
