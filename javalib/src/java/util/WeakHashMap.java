package java.util;

import java.lang.ref.ReferenceQueue;
import java.lang.ref.WeakReference;

/**
 * A hash map whose entries hold their keys weakly: once a key is reachable no more and the
 * collector has cleared it, its entry leaves the map at the next operation. A null key is held
 * through a private marker that is never cleared.
 */
public class WeakHashMap extends AbstractMap implements Map {
    private static final Object NULL = new Object();

    private static final class Entry extends WeakReference implements Map.Entry {
        final int hash;
        Object value;
        Entry next;
        Entry(Object key, Object value, ReferenceQueue queue, int hash, Entry next) {
            super(key, queue);
            this.value = value;
            this.hash = hash;
            this.next = next;
        }
        public Object getKey() {
            Object k = get();
            return k == NULL ? null : k;
        }
        public Object getValue() { return value; }
        public Object setValue(Object v) {
            Object old = value;
            value = v;
            return old;
        }
        public boolean equals(Object o) { return AbstractMap.entryEquals(this, o); }
        public int hashCode() { return AbstractMap.entryHash(getKey(), value); }
        public String toString() { return getKey() + "=" + value; }
    }

    private Entry[] table;
    private int size;
    private int threshold;
    private final float loadFactor;
    private final ReferenceQueue queue = new ReferenceQueue();
    private int modCount;

    public WeakHashMap(int initialCapacity, float loadFactor) {
        if (initialCapacity < 0) throw new IllegalArgumentException("Illegal Initial Capacity: " + initialCapacity);
        if (!(loadFactor > 0)) throw new IllegalArgumentException("Illegal Load factor: " + loadFactor);
        int capacity = 1;
        while (capacity < initialCapacity && capacity < (1 << 30)) capacity <<= 1;
        this.loadFactor = loadFactor;
        table = new Entry[capacity];
        threshold = (int) (capacity * loadFactor);
    }
    public WeakHashMap(int initialCapacity) { this(initialCapacity, 0.75f); }
    public WeakHashMap() { this(16, 0.75f); }
    public WeakHashMap(Map t) {
        this(Math.max((int) (t.size() / 0.75f) + 1, 16), 0.75f);
        putAll(t);
    }

    private static Object mask(Object key) { return key == null ? NULL : key; }

    private static int hash(Object k) {
        int h = k.hashCode();
        h ^= (h >>> 20) ^ (h >>> 12);
        return h ^ (h >>> 7) ^ (h >>> 4);
    }

    /** Takes out the entries whose keys the collector cleared. */
    private void expunge() {
        for (Object r; (r = queue.poll()) != null;) {
            Entry e = (Entry) r;
            int i = e.hash & (table.length - 1);
            Entry prev = null;
            for (Entry p = table[i]; p != null; prev = p, p = p.next) {
                if (p == e) {
                    if (prev == null) table[i] = p.next;
                    else prev.next = p.next;
                    p.value = null;
                    p.next = null;
                    size--;
                    modCount++;
                    break;
                }
            }
        }
    }

    private Entry entry(Object key) {
        Object k = mask(key);
        int h = hash(k);
        for (Entry e = table[h & (table.length - 1)]; e != null; e = e.next) {
            if (e.hash == h) {
                Object ek = e.get();
                if (ek == k || (ek != null && k.equals(ek))) return e;
            }
        }
        return null;
    }

    public int size() {
        if (size == 0) return 0;
        expunge();
        return size;
    }
    public boolean isEmpty() { return size() == 0; }

    public Object get(Object key) {
        expunge();
        Entry e = entry(key);
        return e == null ? null : e.value;
    }
    public boolean containsKey(Object key) {
        expunge();
        return entry(key) != null;
    }

    public Object put(Object key, Object value) {
        expunge();
        Entry e = entry(key);
        if (e != null) {
            Object old = e.value;
            e.value = value;
            return old;
        }
        Object k = mask(key);
        int h = hash(k);
        int i = h & (table.length - 1);
        table[i] = new Entry(k, value, queue, h, table[i]);
        modCount++;
        if (++size >= threshold) resize(table.length * 2);
        return null;
    }

    private void resize(int capacity) {
        if (table.length >= (1 << 30)) {
            threshold = Integer.MAX_VALUE;
            return;
        }
        Entry[] old = table;
        Entry[] t = new Entry[capacity];
        for (int j = 0; j < old.length; j++) {
            for (Entry e = old[j]; e != null;) {
                Entry next = e.next;
                if (e.get() == null) {
                    e.value = null;
                    e.next = null;
                    size--;
                } else {
                    int i = e.hash & (capacity - 1);
                    e.next = t[i];
                    t[i] = e;
                }
                e = next;
            }
        }
        table = t;
        threshold = (int) (capacity * loadFactor);
    }

    public void putAll(Map m) {
        int n = m.size();
        if (n == 0) return;
        if (n > threshold) {
            int capacity = table.length;
            while (capacity < (int) (n / loadFactor + 1) && capacity < (1 << 30)) capacity <<= 1;
            if (capacity > table.length) resize(capacity);
        }
        super.putAll(m);
    }

    public Object remove(Object key) {
        expunge();
        Object k = mask(key);
        int h = hash(k);
        int i = h & (table.length - 1);
        Entry prev = null;
        for (Entry e = table[i]; e != null; prev = e, e = e.next) {
            Object ek = e.get();
            if (e.hash == h && (ek == k || (ek != null && k.equals(ek)))) {
                if (prev == null) table[i] = e.next;
                else prev.next = e.next;
                size--;
                modCount++;
                return e.value;
            }
        }
        return null;
    }

    public void clear() {
        while (queue.poll() != null) {}
        modCount++;
        for (int i = 0; i < table.length; i++) table[i] = null;
        size = 0;
        while (queue.poll() != null) {}
    }

    public boolean containsValue(Object value) {
        expunge();
        for (int i = 0; i < table.length; i++)
            for (Entry e = table[i]; e != null; e = e.next)
                if (e.get() != null && AbstractMap.eq(value, e.value)) return true;
        return false;
    }

    /**
     * Walks the entries whose keys are still there; it holds the next key strongly so that an
     * answered hasNext stays true.
     */
    private abstract class Walker implements Iterator {
        int index = table.length;
        Entry entry;
        Entry last;
        Object nextKey;     // the strong hold on entry's key
        Object lastKey;
        int expected = modCount;

        public boolean hasNext() {
            Entry[] t = table;
            while (nextKey == null) {
                Entry e = entry;
                int i = index;
                while (e == null && i > 0) e = t[--i];
                entry = e;
                index = i;
                if (e == null) return false;
                nextKey = e.get();
                if (nextKey == null) entry = entry.next;
            }
            return true;
        }
        Entry nextEntry() {
            if (modCount != expected) throw new ConcurrentModificationException();
            if (nextKey == null && !hasNext()) throw new NoSuchElementException();
            last = entry;
            lastKey = nextKey;
            entry = entry.next;
            nextKey = null;
            return last;
        }
        public void remove() {
            if (last == null) throw new IllegalStateException();
            if (modCount != expected) throw new ConcurrentModificationException();
            WeakHashMap.this.remove(lastKey == NULL ? null : lastKey);
            expected = modCount;
            last = null;
            lastKey = null;
        }
    }

    private transient Set entries;

    public Set entrySet() {
        if (entries == null) {
            entries = new AbstractSet() {
                public Iterator iterator() {
                    return new Walker() {
                        public Object next() { return nextEntry(); }
                    };
                }
                public int size() { return WeakHashMap.this.size(); }
                public boolean contains(Object o) {
                    if (!(o instanceof Map.Entry)) return false;
                    Map.Entry e = (Map.Entry) o;
                    Entry mine = entry(e.getKey());
                    return mine != null && mine.equals(e);
                }
                public boolean remove(Object o) {
                    if (!contains(o)) return false;
                    WeakHashMap.this.remove(((Map.Entry) o).getKey());
                    return true;
                }
                public void clear() { WeakHashMap.this.clear(); }
            };
        }
        return entries;
    }

    public Set keySet() {
        if (keySet == null) {
            keySet = new AbstractSet() {
                public Iterator iterator() {
                    return new Walker() {
                        public Object next() { return nextEntry().getKey(); }
                    };
                }
                public int size() { return WeakHashMap.this.size(); }
                public boolean contains(Object o) { return containsKey(o); }
                public boolean remove(Object o) {
                    if (!containsKey(o)) return false;
                    WeakHashMap.this.remove(o);
                    return true;
                }
                public void clear() { WeakHashMap.this.clear(); }
            };
        }
        return keySet;
    }

    public Collection values() {
        if (values == null) {
            values = new AbstractCollection() {
                public Iterator iterator() {
                    return new Walker() {
                        public Object next() { return nextEntry().value; }
                    };
                }
                public int size() { return WeakHashMap.this.size(); }
                public boolean contains(Object o) { return containsValue(o); }
                public void clear() { WeakHashMap.this.clear(); }
            };
        }
        return values;
    }
}
