package java.util;

/**
 * A hash table of keys and values (null allowed for both): power-of-two bucket tables, entries
 * kept in insertion order within a bucket, and a resize that keeps the relative order of entries.
 */
public class HashMap extends AbstractMap implements Map, Cloneable, java.io.Serializable {
    static final int DEFAULT_CAPACITY = 16;
    static final int MAXIMUM_CAPACITY = 1 << 30;
    static final float DEFAULT_LOAD_FACTOR = 0.75f;

    transient Entry[] table;
    transient int size;
    int threshold;
    final float loadFactor;
    transient volatile int modCount;

    public HashMap(int initialCapacity, float loadFactor) {
        if (initialCapacity < 0) throw new IllegalArgumentException("Illegal initial capacity: " + initialCapacity);
        if (initialCapacity > MAXIMUM_CAPACITY) initialCapacity = MAXIMUM_CAPACITY;
        if (loadFactor <= 0 || loadFactor != loadFactor)
            throw new IllegalArgumentException("Illegal load factor: " + loadFactor);
        this.loadFactor = loadFactor;
        this.threshold = tableSizeFor(initialCapacity);
    }
    public HashMap(int initialCapacity) { this(initialCapacity, DEFAULT_LOAD_FACTOR); }
    public HashMap() { this.loadFactor = DEFAULT_LOAD_FACTOR; }
    public HashMap(Map m) {
        this.loadFactor = DEFAULT_LOAD_FACTOR;
        putAll(m);
    }

    static int tableSizeFor(int c) {
        int n = 1;
        while (n < c) n <<= 1;
        return n > MAXIMUM_CAPACITY ? MAXIMUM_CAPACITY : n;
    }
    static int hash(Object key) {
        if (key == null) return 0;
        int h = key.hashCode();
        return h ^ (h >>> 16);
    }
    static boolean eq(Object a, Object b) { return a == b || (a != null && a.equals(b)); }

    public int size() { return size; }
    public boolean isEmpty() { return size == 0; }
    public Object get(Object key) {
        Entry e = getEntry(key);
        return e == null ? null : e.value;
    }
    public boolean containsKey(Object key) { return getEntry(key) != null; }
    Entry getEntry(Object key) {
        Entry[] t = table;
        if (t == null) return null;
        int h = hash(key);
        for (Entry e = t[h & (t.length - 1)]; e != null; e = e.next)
            if (e.hash == h && eq(key, e.key)) return e;
        return null;
    }
    public Object put(Object key, Object value) {
        if (table == null) resize();
        int h = hash(key), i = h & (table.length - 1);
        Entry last = null;
        for (Entry e = table[i]; e != null; last = e, e = e.next) {
            if (e.hash == h && eq(key, e.key)) {
                Object old = e.value;
                e.value = value;
                e.recordAccess(this);
                return old;
            }
        }
        Entry added = newEntry(h, key, value);
        if (last == null) table[i] = added;
        else last.next = added;
        modCount++;
        if (++size > threshold) resize();
        afterInsertion();
        return null;
    }
    Entry newEntry(int hash, Object key, Object value) { return new Entry(hash, key, value, null); }
    void afterInsertion() {}

    void resize() {
        Entry[] old = table;
        int oldCap = old == null ? 0 : old.length, newCap;
        if (oldCap > 0) {
            if (oldCap >= MAXIMUM_CAPACITY) {
                threshold = Integer.MAX_VALUE;
                return;
            }
            newCap = oldCap << 1;
        } else {
            newCap = threshold > 0 ? threshold : DEFAULT_CAPACITY;
        }
        float ft = newCap * loadFactor;
        threshold = newCap < MAXIMUM_CAPACITY && ft < MAXIMUM_CAPACITY ? (int) ft : Integer.MAX_VALUE;
        Entry[] grown = new Entry[newCap];
        for (int j = 0; j < oldCap; j++) {
            Entry loHead = null, loTail = null, hiHead = null, hiTail = null;
            for (Entry e = old[j], next; e != null; e = next) {
                next = e.next;
                e.next = null;
                if ((e.hash & oldCap) == 0) {
                    if (loTail == null) loHead = e; else loTail.next = e;
                    loTail = e;
                } else {
                    if (hiTail == null) hiHead = e; else hiTail.next = e;
                    hiTail = e;
                }
            }
            grown[j] = loHead;
            grown[j + oldCap] = hiHead;
        }
        table = grown;
    }
    public void putAll(Map m) {
        int n = m.size();
        if (n == 0) return;
        if (table == null) {
            float ft = n / loadFactor + 1.0f;
            int t = ft < MAXIMUM_CAPACITY ? (int) ft : MAXIMUM_CAPACITY;
            if (t > threshold) threshold = tableSizeFor(t);
        } else if (n > threshold) {
            resize();
        }
        for (Iterator i = m.entrySet().iterator(); i.hasNext();) {
            Map.Entry e = (Map.Entry) i.next();
            put(e.getKey(), e.getValue());
        }
    }
    public Object remove(Object key) {
        Entry e = removeEntryForKey(key);
        return e == null ? null : e.value;
    }
    Entry removeEntryForKey(Object key) {
        Entry[] t = table;
        if (t == null) return null;
        int h = hash(key), i = h & (t.length - 1);
        Entry previous = null;
        for (Entry e = t[i]; e != null; previous = e, e = e.next) {
            if (e.hash == h && eq(key, e.key)) {
                if (previous == null) t[i] = e.next;
                else previous.next = e.next;
                modCount++;
                size--;
                e.recordRemoval(this);
                return e;
            }
        }
        return null;
    }
    Entry removeMapping(Object o) {
        if (!(o instanceof Map.Entry)) return null;
        Map.Entry entry = (Map.Entry) o;
        Entry e = getEntry(entry.getKey());
        if (e != null && entryEquals(e, entry)) return removeEntryForKey(e.key);
        return null;
    }
    public void clear() {
        modCount++;
        if (table != null && size > 0) {
            for (int i = 0; i < table.length; i++) table[i] = null;
        }
        size = 0;
        cleared();
    }
    void cleared() {}
    /** A clone's own empty state before the entries are copied in. */
    void reinitialize() {}
    public boolean containsValue(Object value) {
        Entry[] t = table;
        if (t == null) return false;
        for (int i = 0; i < t.length; i++)
            for (Entry e = t[i]; e != null; e = e.next)
                if (eq(value, e.value)) return true;
        return false;
    }
    public Object clone() {
        HashMap result;
        try {
            result = (HashMap) super.clone();
        } catch (CloneNotSupportedException e) {
            throw new InternalError();
        }
        result.table = null;
        result.size = 0;
        result.modCount = 0;
        result.entrySet = null;
        result.reinitialize();
        result.threshold = 0;
        result.putAll(this);
        return result;
    }

    static class Entry implements Map.Entry {
        final int hash;
        final Object key;
        Object value;
        Entry next;
        Entry(int hash, Object key, Object value, Entry next) {
            this.hash = hash;
            this.key = key;
            this.value = value;
            this.next = next;
        }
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
        void recordAccess(HashMap m) {}
        void recordRemoval(HashMap m) {}
    }

    static final int KEYS = 0, VALUES = 1, ENTRIES = 2;

    /** Walks the buckets in order. */
    private class HashIterator implements Iterator {
        Entry next, current;
        int index;
        int expectedModCount = modCount;
        final int kind;
        HashIterator(int kind) {
            this.kind = kind;
            if (table != null && size > 0) advance();
        }
        private void advance() {
            Entry[] t = table;
            while (index < t.length && (next = t[index++]) == null) {}
        }
        public boolean hasNext() { return next != null; }
        public Object next() {
            if (modCount != expectedModCount) throw new ConcurrentModificationException();
            Entry e = next;
            if (e == null) throw new NoSuchElementException();
            current = e;
            next = e.next;
            if (next == null) advance();
            return kind == KEYS ? e.key : kind == VALUES ? e.value : e;
        }
        public void remove() {
            if (current == null) throw new IllegalStateException();
            if (modCount != expectedModCount) throw new ConcurrentModificationException();
            removeEntryForKey(current.key);
            current = null;
            expectedModCount = modCount;
        }
    }
    Iterator newIterator(int kind) { return new HashIterator(kind); }

    private transient Set entrySet = null;

    public Set keySet() {
        if (keySet == null) {
            keySet = new AbstractSet() {
                public Iterator iterator() { return newIterator(KEYS); }
                public int size() { return size; }
                public boolean contains(Object o) { return containsKey(o); }
                public boolean remove(Object o) { return removeEntryForKey(o) != null; }
                public void clear() { HashMap.this.clear(); }
            };
        }
        return keySet;
    }
    public Collection values() {
        if (values == null) {
            values = new AbstractCollection() {
                public Iterator iterator() { return newIterator(VALUES); }
                public int size() { return size; }
                public boolean contains(Object o) { return containsValue(o); }
                public void clear() { HashMap.this.clear(); }
            };
        }
        return values;
    }
    public Set entrySet() {
        if (entrySet == null) {
            entrySet = new AbstractSet() {
                public Iterator iterator() { return newIterator(ENTRIES); }
                public boolean contains(Object o) {
                    if (!(o instanceof Map.Entry)) return false;
                    Map.Entry e = (Map.Entry) o;
                    Entry candidate = getEntry(e.getKey());
                    return candidate != null && entryEquals(candidate, e);
                }
                public boolean remove(Object o) { return removeMapping(o) != null; }
                public int size() { return size; }
                public void clear() { HashMap.this.clear(); }
            };
        }
        return entrySet;
    }
}
