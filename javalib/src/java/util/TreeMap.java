package java.util;

/**
 * A red-black tree of keys in their natural order or a comparator's. Every comparison of a change
 * happens before the tree changes, so a key the order rejects leaves the map as it was.
 */
public class TreeMap extends AbstractMap implements SortedMap, Cloneable, java.io.Serializable {
    private Comparator comparator = null;
    private transient Node root = null;
    private transient int size = 0;
    private transient int modCount = 0;

    public TreeMap() {}
    public TreeMap(Comparator c) { comparator = c; }
    public TreeMap(Map m) { putAll(m); }
    public TreeMap(SortedMap m) {
        comparator = m.comparator();
        putAll(m);
    }

    private static final boolean RED = false, BLACK = true;

    static final class Node implements Map.Entry {
        Object key, value;
        Node left, right, parent;
        boolean color = BLACK;
        Node(Object key, Object value, Node parent) {
            this.key = key;
            this.value = value;
            this.parent = parent;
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
    }

    private int compare(Object a, Object b) {
        return comparator == null ? ((Comparable) a).compareTo(b) : comparator.compare(a, b);
    }

    public int size() { return size; }
    public boolean containsKey(Object key) { return getNode(key) != null; }
    public boolean containsValue(Object value) {
        for (Node e = first(); e != null; e = successor(e))
            if (eq(value, e.value)) return true;
        return false;
    }
    public Object get(Object key) {
        Node p = getNode(key);
        return p == null ? null : p.value;
    }
    public Comparator comparator() { return comparator; }
    public Object firstKey() { return key(first()); }
    public Object lastKey() { return key(last()); }
    private static Object key(Node e) {
        if (e == null) throw new NoSuchElementException();
        return e.key;
    }
    public void putAll(Map m) {
        for (Iterator i = m.entrySet().iterator(); i.hasNext();) {
            Map.Entry e = (Map.Entry) i.next();
            put(e.getKey(), e.getValue());
        }
    }

    private Node getNode(Object key) {
        Node p = root;
        if (p != null && key == null && comparator == null) throw new NullPointerException();
        while (p != null) {
            int c = compare(key, p.key);
            if (c < 0) p = p.left;
            else if (c > 0) p = p.right;
            else return p;
        }
        return null;
    }
    /** The node of the least key >= key (or > key when strictly). */
    private Node ceiling(Object key, boolean strictly) {
        Node p = root, best = null;
        while (p != null) {
            int c = compare(key, p.key);
            if (c < 0 || (c == 0 && !strictly)) {
                best = p;
                if (c == 0) return p;
                p = p.left;
            } else {
                p = p.right;
            }
        }
        return best;
    }
    /** The node of the greatest key < key. */
    private Node lower(Object key) {
        Node p = root, best = null;
        while (p != null) {
            int c = compare(key, p.key);
            if (c > 0) {
                best = p;
                p = p.right;
            } else {
                p = p.left;
            }
        }
        return best;
    }

    public Object put(Object key, Object value) {
        Node t = root;
        if (t == null) {
            if (key == null) {
                if (comparator == null) throw new NullPointerException();
                comparator.compare(key, key);
            } else {
                compare(key, key);
            }
            root = new Node(key, value, null);
            size = 1;
            modCount++;
            return null;
        }
        Node parent;
        int c;
        if (key == null && comparator == null) throw new NullPointerException();
        do {
            parent = t;
            c = compare(key, t.key);
            if (c < 0) t = t.left;
            else if (c > 0) t = t.right;
            else return t.setValue(value);
        } while (t != null);
        Node e = new Node(key, value, parent);
        if (c < 0) parent.left = e;
        else parent.right = e;
        fixAfterInsertion(e);
        size++;
        modCount++;
        return null;
    }
    public Object remove(Object key) {
        Node p = getNode(key);
        if (p == null) return null;
        Object old = p.value;
        deleteNode(p);
        return old;
    }
    public void clear() {
        modCount++;
        size = 0;
        root = null;
    }
    public Object clone() {
        TreeMap clone;
        try {
            clone = (TreeMap) super.clone();
        } catch (CloneNotSupportedException e) {
            throw new InternalError();
        }
        clone.root = null;
        clone.size = 0;
        clone.modCount = 0;
        clone.entrySet = null;
        for (Node e = first(); e != null; e = successor(e)) clone.put(e.key, e.value);
        return clone;
    }

    private transient Set entrySet = null;

    public Set keySet() {
        if (keySet == null) keySet = new View(KEYS, null, null, false, false);
        return keySet;
    }
    public Collection values() {
        if (values == null) values = new View(VALUES, null, null, false, false);
        return values;
    }
    public Set entrySet() {
        if (entrySet == null) entrySet = new View(ENTRIES, null, null, false, false);
        return entrySet;
    }
    public SortedMap subMap(Object from, Object to) {
        if (compare(from, to) > 0) throw new IllegalArgumentException("fromKey > toKey");
        return new SubMap(from, true, to, true);
    }
    public SortedMap headMap(Object to) {
        compare(to, to);
        return new SubMap(null, false, to, true);
    }
    public SortedMap tailMap(Object from) {
        compare(from, from);
        return new SubMap(from, true, null, false);
    }

    private static final int KEYS = 0, VALUES = 1, ENTRIES = 2;

    private boolean inRange(Object key, Object from, boolean hasFrom, Object to, boolean hasTo) {
        return (!hasFrom || compare(key, from) >= 0) && (!hasTo || compare(key, to) < 0);
    }

    /** A key, value or entry set over [from, to) of the whole map. */
    private class View extends AbstractSet {
        final int kind;
        final Object from, to;
        final boolean hasFrom, hasTo;
        View(int kind, Object from, Object to, boolean hasFrom, boolean hasTo) {
            this.kind = kind;
            this.from = from;
            this.to = to;
            this.hasFrom = hasFrom;
            this.hasTo = hasTo;
        }
        Node low() { return hasFrom ? ceiling(from, false) : first(); }
        public Iterator iterator() { return new NodeIterator(kind, low(), to, hasTo); }
        public int size() {
            if (!hasFrom && !hasTo) return size;
            int n = 0;
            for (Iterator i = iterator(); i.hasNext(); i.next()) n++;
            return n;
        }
        private Node find(Object o) {
            if (kind == ENTRIES) {
                if (!(o instanceof Map.Entry)) return null;
                Map.Entry e = (Map.Entry) o;
                Object key = e.getKey();
                if (!inRange(key, from, hasFrom, to, hasTo)) return null;
                Node p = getNode(key);
                return p != null && eq(p.value, e.getValue()) ? p : null;
            }
            if (kind == KEYS) return inRange(o, from, hasFrom, to, hasTo) ? getNode(o) : null;
            for (Node p = low(); p != null && (!hasTo || compare(p.key, to) < 0); p = successor(p))
                if (eq(o, p.value)) return p;
            return null;
        }
        public boolean contains(Object o) { return find(o) != null; }
        public boolean remove(Object o) {
            Node p = find(o);
            if (p == null) return false;
            deleteNode(p);
            return true;
        }
        public void clear() {
            if (!hasFrom && !hasTo) TreeMap.this.clear();
            else super.clear();
        }
    }

    private class NodeIterator implements Iterator {
        private int expectedModCount = modCount;
        private Node lastReturned = null, next;
        private final Object to;
        private final boolean hasTo;
        private final int kind;
        NodeIterator(int kind, Node first, Object to, boolean hasTo) {
            this.kind = kind;
            next = first;
            this.to = to;
            this.hasTo = hasTo;
        }
        public boolean hasNext() { return next != null && (!hasTo || compare(next.key, to) < 0); }
        public Object next() {
            if (!hasNext()) throw new NoSuchElementException();
            if (modCount != expectedModCount) throw new ConcurrentModificationException();
            lastReturned = next;
            next = successor(next);
            return kind == KEYS ? lastReturned.key : kind == VALUES ? lastReturned.value : lastReturned;
        }
        public void remove() {
            if (lastReturned == null) throw new IllegalStateException();
            if (modCount != expectedModCount) throw new ConcurrentModificationException();
            // deleting a node with two children moves its successor's contents into it
            if (lastReturned.left != null && lastReturned.right != null) next = lastReturned;
            deleteNode(lastReturned);
            expectedModCount++;
            lastReturned = null;
        }
    }

    private class SubMap extends AbstractMap implements SortedMap, java.io.Serializable {
        private final Object from, to;
        private final boolean hasFrom, hasTo;
        SubMap(Object from, boolean hasFrom, Object to, boolean hasTo) {
            this.from = from;
            this.hasFrom = hasFrom;
            this.to = to;
            this.hasTo = hasTo;
        }
        private boolean in(Object key) { return inRange(key, from, hasFrom, to, hasTo); }
        public boolean isEmpty() { return entrySet().isEmpty(); }
        public boolean containsKey(Object key) { return in(key) && TreeMap.this.containsKey(key); }
        public Object get(Object key) { return in(key) ? TreeMap.this.get(key) : null; }
        public Object put(Object key, Object value) {
            if (!in(key)) throw new IllegalArgumentException("key out of range");
            return TreeMap.this.put(key, value);
        }
        public Object remove(Object key) { return in(key) ? TreeMap.this.remove(key) : null; }
        public Comparator comparator() { return comparator; }
        public Object firstKey() {
            Node e = hasFrom ? ceiling(from, false) : first();
            if (e == null || (hasTo && compare(e.key, to) >= 0)) throw new NoSuchElementException();
            return e.key;
        }
        public Object lastKey() {
            Node e = hasTo ? lower(to) : last();
            if (e == null || (hasFrom && compare(e.key, from) < 0)) throw new NoSuchElementException();
            return e.key;
        }
        private transient Set entries;
        public Set entrySet() {
            if (entries == null) entries = new View(ENTRIES, from, to, hasFrom, hasTo);
            return entries;
        }
        public Set keySet() {
            if (keySet == null) keySet = new View(KEYS, from, to, hasFrom, hasTo);
            return keySet;
        }
        public Collection values() {
            if (values == null) values = new View(VALUES, from, to, hasFrom, hasTo);
            return values;
        }
        public SortedMap subMap(Object f, Object t) {
            if (!in(f) && !(hasTo && compare(f, to) == 0)) throw new IllegalArgumentException("fromKey out of range");
            if (!in(t) && !(hasTo && compare(t, to) == 0)) throw new IllegalArgumentException("toKey out of range");
            if (compare(f, t) > 0) throw new IllegalArgumentException("fromKey > toKey");
            return new SubMap(f, true, t, true);
        }
        public SortedMap headMap(Object t) {
            if (!in(t) && !(hasTo && compare(t, to) == 0)) throw new IllegalArgumentException("toKey out of range");
            return new SubMap(from, hasFrom, t, true);
        }
        public SortedMap tailMap(Object f) {
            if (!in(f) && !(hasTo && compare(f, to) == 0)) throw new IllegalArgumentException("fromKey out of range");
            return new SubMap(f, true, to, hasTo);
        }
    }

    private Node first() {
        Node p = root;
        if (p != null) while (p.left != null) p = p.left;
        return p;
    }
    private Node last() {
        Node p = root;
        if (p != null) while (p.right != null) p = p.right;
        return p;
    }
    private static Node successor(Node t) {
        if (t == null) return null;
        if (t.right != null) {
            Node p = t.right;
            while (p.left != null) p = p.left;
            return p;
        }
        Node p = t.parent, ch = t;
        while (p != null && ch == p.right) {
            ch = p;
            p = p.parent;
        }
        return p;
    }

    private static boolean colorOf(Node p) { return p == null ? BLACK : p.color; }
    private static Node parentOf(Node p) { return p == null ? null : p.parent; }
    private static void setColor(Node p, boolean c) { if (p != null) p.color = c; }
    private static Node leftOf(Node p) { return p == null ? null : p.left; }
    private static Node rightOf(Node p) { return p == null ? null : p.right; }

    private void rotateLeft(Node p) {
        Node r = p.right;
        p.right = r.left;
        if (r.left != null) r.left.parent = p;
        r.parent = p.parent;
        if (p.parent == null) root = r;
        else if (p.parent.left == p) p.parent.left = r;
        else p.parent.right = r;
        r.left = p;
        p.parent = r;
    }
    private void rotateRight(Node p) {
        Node l = p.left;
        p.left = l.right;
        if (l.right != null) l.right.parent = p;
        l.parent = p.parent;
        if (p.parent == null) root = l;
        else if (p.parent.right == p) p.parent.right = l;
        else p.parent.left = l;
        l.right = p;
        p.parent = l;
    }
    private void fixAfterInsertion(Node x) {
        x.color = RED;
        while (x != null && x != root && x.parent.color == RED) {
            if (parentOf(x) == leftOf(parentOf(parentOf(x)))) {
                Node y = rightOf(parentOf(parentOf(x)));
                if (colorOf(y) == RED) {
                    setColor(parentOf(x), BLACK);
                    setColor(y, BLACK);
                    setColor(parentOf(parentOf(x)), RED);
                    x = parentOf(parentOf(x));
                } else {
                    if (x == rightOf(parentOf(x))) {
                        x = parentOf(x);
                        rotateLeft(x);
                    }
                    setColor(parentOf(x), BLACK);
                    setColor(parentOf(parentOf(x)), RED);
                    if (parentOf(parentOf(x)) != null) rotateRight(parentOf(parentOf(x)));
                }
            } else {
                Node y = leftOf(parentOf(parentOf(x)));
                if (colorOf(y) == RED) {
                    setColor(parentOf(x), BLACK);
                    setColor(y, BLACK);
                    setColor(parentOf(parentOf(x)), RED);
                    x = parentOf(parentOf(x));
                } else {
                    if (x == leftOf(parentOf(x))) {
                        x = parentOf(x);
                        rotateRight(x);
                    }
                    setColor(parentOf(x), BLACK);
                    setColor(parentOf(parentOf(x)), RED);
                    if (parentOf(parentOf(x)) != null) rotateLeft(parentOf(parentOf(x)));
                }
            }
        }
        root.color = BLACK;
    }
    private void deleteNode(Node p) {
        modCount++;
        size--;
        if (p.left != null && p.right != null) {
            Node s = successor(p);
            p.key = s.key;
            p.value = s.value;
            p = s;
        }
        Node replacement = p.left != null ? p.left : p.right;
        if (replacement != null) {
            replacement.parent = p.parent;
            if (p.parent == null) root = replacement;
            else if (p == p.parent.left) p.parent.left = replacement;
            else p.parent.right = replacement;
            p.left = p.right = p.parent = null;
            if (p.color == BLACK) fixAfterDeletion(replacement);
        } else if (p.parent == null) {
            root = null;
        } else {
            if (p.color == BLACK) fixAfterDeletion(p);
            if (p.parent != null) {
                if (p == p.parent.left) p.parent.left = null;
                else if (p == p.parent.right) p.parent.right = null;
                p.parent = null;
            }
        }
    }
    private void fixAfterDeletion(Node x) {
        while (x != root && colorOf(x) == BLACK) {
            if (x == leftOf(parentOf(x))) {
                Node sib = rightOf(parentOf(x));
                if (colorOf(sib) == RED) {
                    setColor(sib, BLACK);
                    setColor(parentOf(x), RED);
                    rotateLeft(parentOf(x));
                    sib = rightOf(parentOf(x));
                }
                if (colorOf(leftOf(sib)) == BLACK && colorOf(rightOf(sib)) == BLACK) {
                    setColor(sib, RED);
                    x = parentOf(x);
                } else {
                    if (colorOf(rightOf(sib)) == BLACK) {
                        setColor(leftOf(sib), BLACK);
                        setColor(sib, RED);
                        rotateRight(sib);
                        sib = rightOf(parentOf(x));
                    }
                    setColor(sib, colorOf(parentOf(x)));
                    setColor(parentOf(x), BLACK);
                    setColor(rightOf(sib), BLACK);
                    rotateLeft(parentOf(x));
                    x = root;
                }
            } else {
                Node sib = leftOf(parentOf(x));
                if (colorOf(sib) == RED) {
                    setColor(sib, BLACK);
                    setColor(parentOf(x), RED);
                    rotateRight(parentOf(x));
                    sib = leftOf(parentOf(x));
                }
                if (colorOf(rightOf(sib)) == BLACK && colorOf(leftOf(sib)) == BLACK) {
                    setColor(sib, RED);
                    x = parentOf(x);
                } else {
                    if (colorOf(leftOf(sib)) == BLACK) {
                        setColor(rightOf(sib), BLACK);
                        setColor(sib, RED);
                        rotateLeft(sib);
                        sib = leftOf(parentOf(x));
                    }
                    setColor(sib, colorOf(parentOf(x)));
                    setColor(parentOf(x), BLACK);
                    setColor(leftOf(sib), BLACK);
                    rotateRight(parentOf(x));
                    x = root;
                }
            }
        }
        setColor(x, BLACK);
    }
}
