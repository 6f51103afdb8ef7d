package java.util;

/** A hash table of non-null keys and values; every operation holds the table's monitor. */
public class Hashtable {
    private static class Entry {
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
    }

    private Entry[] table;
    private int count;
    private int threshold;
    private final float loadFactor;

    public Hashtable() { this(11, 0.75f); }
    public Hashtable(int initialCapacity) { this(initialCapacity, 0.75f); }
    public Hashtable(int initialCapacity, float loadFactor) {
        if (initialCapacity < 0) throw new IllegalArgumentException("Illegal Capacity: " + initialCapacity);
        if (!(loadFactor > 0)) throw new IllegalArgumentException("Illegal Load factor");
        if (initialCapacity == 0) initialCapacity = 1;
        this.loadFactor = loadFactor;
        table = new Entry[initialCapacity];
        threshold = (int) (initialCapacity * loadFactor);
    }

    private int index(int hash, int length) { return (hash & 0x7FFFFFFF) % length; }

    public synchronized int size() { return count; }
    public synchronized boolean isEmpty() { return count == 0; }

    public synchronized Object get(Object key) {
        int hash = key.hashCode();
        for (Entry e = table[index(hash, table.length)]; e != null; e = e.next)
            if (e.hash == hash && e.key.equals(key)) return e.value;
        return null;
    }
    public boolean containsKey(Object key) { return get(key) != null; }
    public synchronized boolean contains(Object value) {
        if (value == null) throw new NullPointerException();
        for (int i = 0; i < table.length; i++)
            for (Entry e = table[i]; e != null; e = e.next)
                if (e.value.equals(value)) return true;
        return false;
    }

    private void rehash() {
        Entry[] old = table;
        Entry[] grown = new Entry[old.length * 2 + 1];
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
        threshold = (int) (grown.length * loadFactor);
    }

    public synchronized Object put(Object key, Object value) {
        if (value == null) throw new NullPointerException();
        int hash = key.hashCode();
        int at = index(hash, table.length);
        for (Entry e = table[at]; e != null; e = e.next)
            if (e.hash == hash && e.key.equals(key)) {
                Object old = e.value;
                e.value = value;
                return old;
            }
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
        for (Entry e = table[at]; e != null; previous = e, e = e.next)
            if (e.hash == hash && e.key.equals(key)) {
                if (previous == null) table[at] = e.next;
                else previous.next = e.next;
                count--;
                return e.value;
            }
        return null;
    }

    public synchronized void clear() {
        for (int i = 0; i < table.length; i++) table[i] = null;
        count = 0;
    }

    public Enumeration keys() { return walk(true); }
    public Enumeration elements() { return walk(false); }

    private synchronized Enumeration walk(final boolean keys) {
        final Entry[] snapshot = table;
        return new Enumeration() {
            int bucket = snapshot.length;
            Entry entry;
            public boolean hasMoreElements() {
                while (entry == null && bucket > 0) entry = snapshot[--bucket];
                return entry != null;
            }
            public Object nextElement() {
                if (!hasMoreElements()) throw new NoSuchElementException("Hashtable Enumerator");
                Entry e = entry;
                entry = e.next;
                return keys ? e.key : e.value;
            }
        };
    }
}
