package java.util;

/** A hash map that also links its entries in insertion order, or in access order. */
public class LinkedHashMap extends HashMap {
    private transient Link header;
    private final boolean accessOrder;

    public LinkedHashMap(int initialCapacity, float loadFactor) { this(initialCapacity, loadFactor, false); }
    public LinkedHashMap(int initialCapacity) { this(initialCapacity, DEFAULT_LOAD_FACTOR, false); }
    public LinkedHashMap() {
        super();
        accessOrder = false;
        init();
    }
    public LinkedHashMap(Map m) {
        super();
        accessOrder = false;
        init();
        putAll(m);
    }
    public LinkedHashMap(int initialCapacity, float loadFactor, boolean accessOrder) {
        super(initialCapacity, loadFactor);
        this.accessOrder = accessOrder;
        init();
    }
    private void init() {
        header = new Link(-1, null, null);
        header.before = header.after = header;
    }

    private static final class Link extends HashMap.Entry {
        Link before, after;
        Link(int hash, Object key, Object value) { super(hash, key, value, null); }
        void unlink() {
            before.after = after;
            after.before = before;
        }
        void linkBefore(Link existing) {
            after = existing;
            before = existing.before;
            before.after = this;
            after.before = this;
        }
        void recordAccess(HashMap m) {
            LinkedHashMap lm = (LinkedHashMap) m;
            if (lm.accessOrder) {
                lm.modCount++;
                unlink();
                linkBefore(lm.header);
            }
        }
        void recordRemoval(HashMap m) { unlink(); }
    }

    HashMap.Entry newEntry(int hash, Object key, Object value) {
        Link e = new Link(hash, key, value);
        e.linkBefore(header);
        return e;
    }
    void afterInsertion() {
        Link eldest = header.after;
        if (eldest != header && removeEldestEntry(eldest)) removeEntryForKey(eldest.key);
    }
    void reinitialize() { init(); }
    void cleared() {
        if (header != null) header.before = header.after = header;
    }
    public boolean containsValue(Object value) {
        for (Link e = header.after; e != header; e = e.after)
            if (eq(value, e.value)) return true;
        return false;
    }
    public Object get(Object key) {
        HashMap.Entry e = getEntry(key);
        if (e == null) return null;
        e.recordAccess(this);
        return e.value;
    }
    public void clear() { super.clear(); }
    protected boolean removeEldestEntry(Map.Entry eldest) { return false; }

    private class LinkIterator implements Iterator {
        Link next = header.after, current;
        int expectedModCount = modCount;
        final int kind;
        LinkIterator(int kind) { this.kind = kind; }
        public boolean hasNext() { return next != header; }
        public Object next() {
            if (modCount != expectedModCount) throw new ConcurrentModificationException();
            if (next == header) throw new NoSuchElementException();
            Link e = current = next;
            next = e.after;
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
    Iterator newIterator(int kind) { return new LinkIterator(kind); }
}
