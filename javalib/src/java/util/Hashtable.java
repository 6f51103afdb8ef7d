package java.util;

/**
 * A hash table of non-null keys and values; every operation holds the table's monitor. Buckets are
 * walked from the last to the first, newest entry first.
 */
public class Hashtable extends Dictionary implements Map, Cloneable, java.io.Serializable {
    private static final class Entry implements Map.Entry {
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
            if (v == null) throw new NullPointerException();
            Object old = value;
            value = v;
            return old;
        }
        public boolean equals(Object o) { return AbstractMap.entryEquals(this, o); }
        public int hashCode() { return hash ^ value.hashCode(); }
        public String toString() { return key + "=" + value; }
    }

    private transient Entry[] table;
    private transient int count;
    private int threshold;
    private final float loadFactor;
    private transient int modCount = 0;

    public Hashtable() { this(11, 0.75f); }
    public Hashtable(int initialCapacity) { this(initialCapacity, 0.75f); }
    public Hashtable(int initialCapacity, float loadFactor) {
        if (initialCapacity < 0) throw new IllegalArgumentException("Illegal Capacity: " + initialCapacity);
        if (!(loadFactor > 0)) throw new IllegalArgumentException("Illegal Load: " + loadFactor);
        if (initialCapacity == 0) initialCapacity = 1;
        this.loadFactor = loadFactor;
        table = new Entry[initialCapacity];
        threshold = (int) (initialCapacity * loadFactor);
    }
    public Hashtable(Map t) {
        this(Math.max(2 * t.size(), 11), 0.75f);
        putAll(t);
    }

    private static int index(int hash, int length) { return (hash & 0x7FFFFFFF) % length; }

    public synchronized int size() { return count; }
    public synchronized boolean isEmpty() { return count == 0; }
    public synchronized Enumeration keys() { return new Walker(KEYS, false); }
    public synchronized Enumeration elements() { return new Walker(VALUES, false); }
    public synchronized boolean contains(Object value) {
        if (value == null) throw new NullPointerException();
        for (int i = table.length - 1; i >= 0; i--)
            for (Entry e = table[i]; e != null; e = e.next)
                if (e.value.equals(value)) return true;
        return false;
    }
    public boolean containsValue(Object value) { return contains(value); }
    public synchronized boolean containsKey(Object key) { return getEntry(key) != null; }
    public synchronized Object get(Object key) {
        Entry e = getEntry(key);
        return e == null ? null : e.value;
    }
    private Entry getEntry(Object key) {
        int hash = key.hashCode();
        for (Entry e = table[index(hash, table.length)]; e != null; e = e.next)
            if (e.hash == hash && e.key.equals(key)) return e;
        return null;
    }
    protected void rehash() {
        Entry[] old = table;
        Entry[] grown = new Entry[old.length * 2 + 1];
        modCount++;
        threshold = (int) (grown.length * loadFactor);
        for (int i = old.length - 1; i >= 0; i--) {
            Entry e = old[i];
            while (e != null) {
                Entry next = e.next;
                int at = index(e.hash, grown.length);
                e.next = grown[at];
                grown[at] = e;
                e = next;
            }
        }
        table = grown;
    }
    public synchronized Object put(Object key, Object value) {
        if (value == null) throw new NullPointerException();
        int hash = key.hashCode();
        int at = index(hash, table.length);
        for (Entry e = table[at]; e != null; e = e.next) {
            if (e.hash == hash && e.key.equals(key)) {
                Object old = e.value;
                e.value = value;
                return old;
            }
        }
        modCount++;
        if (count >= threshold) {
            rehash();
            at = index(hash, table.length);
        }
        table[at] = new Entry(hash, key, value, table[at]);
        count++;
        return null;
    }
    public synchronized Object remove(Object key) {
        int hash = key.hashCode();
        int at = index(hash, table.length);
        Entry previous = null;
        for (Entry e = table[at]; e != null; previous = e, e = e.next) {
            if (e.hash == hash && e.key.equals(key)) {
                modCount++;
                if (previous == null) table[at] = e.next;
                else previous.next = e.next;
                count--;
                return e.value;
            }
        }
        return null;
    }
    public synchronized void putAll(Map t) {
        for (Iterator i = t.entrySet().iterator(); i.hasNext();) {
            Map.Entry e = (Map.Entry) i.next();
            put(e.getKey(), e.getValue());
        }
    }
    public synchronized void clear() {
        modCount++;
        for (int i = 0; i < table.length; i++) table[i] = null;
        count = 0;
    }
    public synchronized Object clone() {
        try {
            Hashtable t = (Hashtable) super.clone();
            t.table = new Entry[table.length];
            for (int i = table.length - 1; i >= 0; i--) {
                Entry copy = null, tail = null;
                for (Entry e = table[i]; e != null; e = e.next) {
                    Entry c = new Entry(e.hash, e.key, e.value, null);
                    if (tail == null) copy = c; else tail.next = c;
                    tail = c;
                }
                t.table[i] = copy;
            }
            t.keySet = null;
            t.entrySet = null;
            t.values = null;
            t.modCount = 0;
            return t;
        } catch (CloneNotSupportedException e) {
            throw new InternalError();
        }
    }
    public synchronized String toString() {
        StringBuffer b = new StringBuffer("{");
        Iterator i = entrySet().iterator();
        boolean more = i.hasNext();
        while (more) {
            Map.Entry e = (Map.Entry) i.next();
            Object key = e.getKey(), value = e.getValue();
            b.append(key == this ? "(this Map)" : String.valueOf(key)).append('=');
            b.append(value == this ? "(this Map)" : String.valueOf(value));
            more = i.hasNext();
            if (more) b.append(", ");
        }
        return b.append('}').toString();
    }

    private transient volatile Set keySet = null, entrySet = null;
    private transient volatile Collection values = null;

    public Set keySet() {
        if (keySet == null) {
            keySet = Collections.synchronizedSet(new AbstractSet() {
                public Iterator iterator() { return new Walker(KEYS, true); }
                public int size() { return count; }
                public boolean contains(Object o) { return containsKey(o); }
                public boolean remove(Object o) { return Hashtable.this.remove(o) != null; }
                public void clear() { Hashtable.this.clear(); }
            }, this);
        }
        return keySet;
    }
    public Set entrySet() {
        if (entrySet == null) {
            entrySet = Collections.synchronizedSet(new AbstractSet() {
                public Iterator iterator() { return new Walker(ENTRIES, true); }
                public boolean contains(Object o) {
                    if (!(o instanceof Map.Entry)) return false;
                    Map.Entry e = (Map.Entry) o;
                    Object key = e.getKey();
                    if (key == null) return false;
                    Entry candidate = getEntry(key);
                    return candidate != null && candidate.equals(e);
                }
                public boolean remove(Object o) {
                    if (!contains(o)) return false;
                    Hashtable.this.remove(((Map.Entry) o).getKey());
                    return true;
                }
                public int size() { return count; }
                public void clear() { Hashtable.this.clear(); }
            }, this);
        }
        return entrySet;
    }
    public Collection values() {
        if (values == null) {
            values = Collections.synchronizedCollection(new AbstractCollection() {
                public Iterator iterator() { return new Walker(VALUES, true); }
                public int size() { return count; }
                public boolean contains(Object o) { return containsValue(o); }
                public void clear() { Hashtable.this.clear(); }
            }, this);
        }
        return values;
    }
    public synchronized boolean equals(Object o) {
        if (o == this) return true;
        if (!(o instanceof Map)) return false;
        Map t = (Map) o;
        if (t.size() != count) return false;
        try {
            for (Iterator i = entrySet().iterator(); i.hasNext();) {
                Map.Entry e = (Map.Entry) i.next();
                if (!e.getValue().equals(t.get(e.getKey()))) return false;
            }
        } catch (ClassCastException e) {
            return false;
        } catch (NullPointerException e) {
            return false;
        }
        return true;
    }
    public synchronized int hashCode() {
        int h = 0;
        for (int i = 0; i < table.length; i++)
            for (Entry e = table[i]; e != null; e = e.next) h += e.hashCode();
        return h;
    }

    private static final int KEYS = 0, VALUES = 1, ENTRIES = 2;

    private class Walker implements Enumeration, Iterator {
        private final Entry[] snapshot = table;
        private int bucket = snapshot.length;
        private Entry entry, lastReturned;
        private final int kind;
        private final boolean iterator;
        private int expectedModCount = modCount;

        Walker(int kind, boolean iterator) {
            this.kind = kind;
            this.iterator = iterator;
        }
        public boolean hasMoreElements() {
            while (entry == null && bucket > 0) entry = snapshot[--bucket];
            return entry != null;
        }
        public Object nextElement() {
            if (!hasMoreElements()) throw new NoSuchElementException("Hashtable Enumerator");
            Entry e = lastReturned = entry;
            entry = e.next;
            return kind == KEYS ? e.key : kind == VALUES ? e.value : e;
        }
        public boolean hasNext() { return hasMoreElements(); }
        public Object next() {
            if (modCount != expectedModCount) throw new ConcurrentModificationException();
            return nextElement();
        }
        public void remove() {
            if (!iterator) throw new UnsupportedOperationException();
            if (lastReturned == null) throw new IllegalStateException("Hashtable Enumerator");
            if (modCount != expectedModCount) throw new ConcurrentModificationException();
            synchronized (Hashtable.this) {
                Hashtable.this.remove(lastReturned.key);
                expectedModCount = modCount;
                lastReturned = null;
            }
        }
    }
}
