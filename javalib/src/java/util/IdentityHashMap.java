package java.util;

/**
 * A map that compares keys (and, in its views, values) by reference. Keys and values lie side by
 * side in one table probed linearly from the key's identity hash; a null key is stored as a
 * private marker. The table keeps at least a third of its slots free.
 */
public class IdentityHashMap extends AbstractMap implements Map, java.io.Serializable, Cloneable {
    private static final Object NULL = new Object();
    private static final int MINIMUM = 4, MAXIMUM = 1 << 29;

    private transient Object[] table;   // key at 2i, value at 2i + 1
    private int size;
    private transient int modCount;

    public IdentityHashMap() { init(32); }
    public IdentityHashMap(int expectedMaxSize) {
        if (expectedMaxSize < 0) throw new IllegalArgumentException("expectedMaxSize is negative: " + expectedMaxSize);
        init(capacityFor(expectedMaxSize));
    }
    public IdentityHashMap(Map m) {
        this((int) ((1 + m.size()) * 1.1));
        putAll(m);
    }

    private static int capacityFor(int expected) {
        int wanted = expected + (expected >> 1);   // room for 3/2 of the entries
        int c = MINIMUM;
        while (c < wanted && c < MAXIMUM) c <<= 1;
        return c;
    }

    private void init(int capacity) { table = new Object[2 * capacity]; }

    private static Object mask(Object key) { return key == null ? NULL : key; }
    private static Object unmask(Object key) { return key == NULL ? null : key; }

    private static int slot(Object key, int length) {
        int h = System.identityHashCode(key);
        h ^= (h >>> 16);
        return ((h << 1) - (h << 8)) & (length - 1);   // even
    }

    private int find(Object k) {
        Object[] t = table;
        int i = slot(k, t.length);
        for (;;) {
            Object item = t[i];
            if (item == k || item == null) return i;
            i = (i + 2) & (t.length - 1);
        }
    }

    public int size() { return size; }
    public boolean isEmpty() { return size == 0; }

    public Object get(Object key) {
        int i = find(mask(key));
        return table[i] == null ? null : table[i + 1];
    }
    public boolean containsKey(Object key) { return table[find(mask(key))] != null; }
    public boolean containsValue(Object value) {
        for (int i = 1; i < table.length; i += 2)
            if (table[i - 1] != null && table[i] == value) return true;
        return false;
    }
    private boolean containsMapping(Object key, Object value) {
        int i = find(mask(key));
        return table[i] != null && table[i + 1] == value;
    }

    public Object put(Object key, Object value) {
        Object k = mask(key);
        int i = find(k);
        if (table[i] != null) {
            Object old = table[i + 1];
            table[i + 1] = value;
            return old;
        }
        if (3 * (size + 1) > table.length && table.length < 2 * MAXIMUM) {
            resize(table.length);   // doubles the capacity
            i = find(k);
        }
        modCount++;
        table[i] = k;
        table[i + 1] = value;
        size++;
        return null;
    }

    private void resize(int newCapacity) {
        Object[] old = table;
        table = new Object[2 * newCapacity];
        for (int j = 0; j < old.length; j += 2) {
            if (old[j] == null) continue;
            int i = find(old[j]);
            table[i] = old[j];
            table[i + 1] = old[j + 1];
        }
    }

    public void putAll(Map m) {
        int n = m.size();
        if (n == 0) return;
        int wanted = capacityFor(size + n);
        if (2 * wanted > table.length) resize(wanted);
        super.putAll(m);
    }

    public Object remove(Object key) {
        int i = find(mask(key));
        if (table[i] == null) return null;
        Object old = table[i + 1];
        removeAt(i);
        return old;
    }

    private boolean removeMapping(Object key, Object value) {
        int i = find(mask(key));
        if (table[i] == null || table[i + 1] != value) return false;
        removeAt(i);
        return true;
    }

    /** Removes the entry at slot i and moves later entries of its probe run back into the gap. */
    private void removeAt(int i) {
        modCount++;
        size--;
        Object[] t = table;
        int len = t.length;
        t[i] = null;
        t[i + 1] = null;
        int gap = i;
        for (int j = (i + 2) & (len - 1); t[j] != null; j = (j + 2) & (len - 1)) {
            int home = slot(t[j], len);
            // the entry at j may fill the gap when its home does not lie in (gap, j]
            boolean between = gap <= j ? (home > gap && home <= j) : (home > gap || home <= j);
            if (!between) {
                t[gap] = t[j];
                t[gap + 1] = t[j + 1];
                t[j] = null;
                t[j + 1] = null;
                gap = j;
            }
        }
    }

    public void clear() {
        modCount++;
        for (int i = 0; i < table.length; i++) table[i] = null;
        size = 0;
    }

    public boolean equals(Object o) {
        if (o == this) return true;
        if (o instanceof IdentityHashMap) {
            IdentityHashMap m = (IdentityHashMap) o;
            if (m.size != size) return false;
            for (int i = 0; i < m.table.length; i += 2)
                if (m.table[i] != null && !containsMapping(unmask(m.table[i]), m.table[i + 1])) return false;
            return true;
        }
        return super.equals(o);
    }

    public int hashCode() {
        int h = 0;
        for (int i = 0; i < table.length; i += 2)
            if (table[i] != null)
                h += System.identityHashCode(unmask(table[i])) ^ System.identityHashCode(table[i + 1]);
        return h;
    }

    public Object clone() {
        try {
            IdentityHashMap m = (IdentityHashMap) super.clone();
            m.table = (Object[]) table.clone();
            m.keySet = null;
            m.values = null;
            m.entries = null;
            return m;
        } catch (CloneNotSupportedException e) {
            throw new InternalError();
        }
    }

    /**
     * Walks the table in slot order. A removal through the walker shifts later entries of the
     * probe run back; when that run wraps round past the table's end, an entry already walked
     * could land ahead of the walk, so the walk goes on over a copy of the table taken before.
     */
    private abstract class Walker implements Iterator {
        int index = 0;           // next slot to look at
        int last = -1;           // slot of the entry next() answered
        int expected = modCount;
        Object[] walked = table;

        public boolean hasNext() {
            if (modCount != expected) throw new ConcurrentModificationException();
            while (index < walked.length && walked[index] == null) index += 2;
            return index < walked.length;
        }
        int nextSlot() {
            if (!hasNext()) throw new NoSuchElementException();
            last = index;
            index += 2;
            return last;
        }
        public void remove() {
            if (last < 0) throw new IllegalStateException();
            if (modCount != expected) throw new ConcurrentModificationException();
            if (walked != table) {
                removeAt(find(walked[last]));
            } else if (runWraps(last)) {
                walked = (Object[]) table.clone();
                removeAt(last);
            } else {
                removeAt(last);
                index = last;
            }
            expected = modCount;
            last = -1;
        }
    }

    private boolean runWraps(int i) {
        Object[] t = table;
        for (int j = (i + 2) & (t.length - 1); t[j] != null; j = (j + 2) & (t.length - 1))
            if (j < i) return true;
        return false;
    }

    private transient Set entries;

    public Set entrySet() {
        if (entries == null) {
            entries = new AbstractSet() {
                public Iterator iterator() {
                    return new Walker() {
                        public Object next() { return new Entry(walked[nextSlot()]); }
                    };
                }
                public int size() { return size; }
                public boolean contains(Object o) {
                    if (!(o instanceof Map.Entry)) return false;
                    Map.Entry e = (Map.Entry) o;
                    return containsMapping(e.getKey(), e.getValue());
                }
                public boolean remove(Object o) {
                    if (!(o instanceof Map.Entry)) return false;
                    Map.Entry e = (Map.Entry) o;
                    return removeMapping(e.getKey(), e.getValue());
                }
                public void clear() { IdentityHashMap.this.clear(); }
            };
        }
        return entries;
    }

    public Set keySet() {
        if (keySet == null) {
            keySet = new AbstractSet() {
                public Iterator iterator() {
                    return new Walker() {
                        public Object next() { return unmask(walked[nextSlot()]); }
                    };
                }
                public int size() { return size; }
                public boolean contains(Object o) { return containsKey(o); }
                public boolean remove(Object o) {
                    int n = size;
                    IdentityHashMap.this.remove(o);
                    return size != n;
                }
                public void clear() { IdentityHashMap.this.clear(); }
                public int hashCode() {
                    int h = 0;
                    for (Iterator i = iterator(); i.hasNext();) h += System.identityHashCode(i.next());
                    return h;
                }
            };
        }
        return keySet;
    }

    public Collection values() {
        if (values == null) {
            values = new AbstractCollection() {
                public Iterator iterator() {
                    return new Walker() {
                        public Object next() { return walked[nextSlot() + 1]; }
                    };
                }
                public int size() { return size; }
                public boolean contains(Object o) { return containsValue(o); }
                public boolean remove(Object o) {
                    for (Iterator i = iterator(); i.hasNext();) {
                        if (i.next() == o) {
                            i.remove();
                            return true;
                        }
                    }
                    return false;
                }
                public void clear() { IdentityHashMap.this.clear(); }
            };
        }
        return values;
    }

    private final class Entry implements Map.Entry {
        private final Object key;   // masked
        Entry(Object key) { this.key = key; }
        private int live() {
            int i = find(key);
            if (table[i] == null) throw new IllegalStateException();
            return i;
        }
        public Object getKey() { return unmask(key); }
        public Object getValue() { return table[live() + 1]; }
        public Object setValue(Object value) {
            int i = live();
            Object old = table[i + 1];
            table[i + 1] = value;
            return old;
        }
        public boolean equals(Object o) {
            if (!(o instanceof Map.Entry)) return false;
            Map.Entry e = (Map.Entry) o;
            return e.getKey() == getKey() && e.getValue() == getValue();
        }
        public int hashCode() {
            return System.identityHashCode(getKey()) ^ System.identityHashCode(getValue());
        }
        public String toString() { return getKey() + "=" + getValue(); }
    }
}
