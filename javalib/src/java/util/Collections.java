package java.util;

/** Algorithms over collections, and wrappers: unmodifiable, synchronized, empty and single ones. */
public class Collections {
    private Collections() {}

    public static void sort(List list) { sort(list, null); }
    public static void sort(List list, Comparator c) {
        Object[] a = list.toArray();
        Arrays.sort(a, c);
        ListIterator i = list.listIterator();
        for (int j = 0; j < a.length; j++) {
            i.next();
            i.set(a[j]);
        }
    }
    private static int compare(Object a, Object b, Comparator c) {
        return c == null ? ((Comparable) a).compareTo(b) : c.compare(a, b);
    }
    public static int binarySearch(List list, Object key) { return binarySearch(list, key, null); }
    public static int binarySearch(List list, Object key, Comparator c) {
        int low = 0, high = list.size() - 1;
        if (list instanceof RandomAccess || list.size() < 5000) {
            while (low <= high) {
                int mid = (low + high) >> 1;
                int cmp = compare(list.get(mid), key, c);
                if (cmp < 0) low = mid + 1;
                else if (cmp > 0) high = mid - 1;
                else return mid;
            }
            return -(low + 1);
        }
        ListIterator i = list.listIterator();
        while (low <= high) {
            int mid = (low + high) >> 1;
            Object v = get(i, mid);
            int cmp = compare(v, key, c);
            if (cmp < 0) low = mid + 1;
            else if (cmp > 0) high = mid - 1;
            else return mid;
        }
        return -(low + 1);
    }
    private static Object get(ListIterator i, int index) {
        Object o = null;
        int pos = i.nextIndex();
        if (pos <= index) {
            do { o = i.next(); } while (pos++ < index);
        } else {
            do { o = i.previous(); } while (--pos > index);
        }
        return o;
    }
    public static void reverse(List list) {
        int size = list.size();
        if (size < 18 || list instanceof RandomAccess) {
            for (int i = 0, mid = size >> 1, j = size - 1; i < mid; i++, j--) swap(list, i, j);
        } else {
            ListIterator fwd = list.listIterator(), rev = list.listIterator(size);
            for (int i = 0, mid = size >> 1; i < mid; i++) {
                Object t = fwd.next();
                fwd.set(rev.previous());
                rev.set(t);
            }
        }
    }
    private static Random shuffler;
    public static void shuffle(List list) {
        if (shuffler == null) shuffler = new Random();
        shuffle(list, shuffler);
    }
    public static void shuffle(List list, Random rnd) {
        int size = list.size();
        if (size < 5 || list instanceof RandomAccess) {
            for (int i = size; i > 1; i--) swap(list, i - 1, rnd.nextInt(i));
        } else {
            Object[] a = list.toArray();
            for (int i = size; i > 1; i--) {
                int j = rnd.nextInt(i);
                Object t = a[i - 1]; a[i - 1] = a[j]; a[j] = t;
            }
            ListIterator it = list.listIterator();
            for (int i = 0; i < a.length; i++) {
                it.next();
                it.set(a[i]);
            }
        }
    }
    public static void swap(List list, int i, int j) { list.set(i, list.set(j, list.get(i))); }
    public static void fill(List list, Object o) {
        for (ListIterator i = list.listIterator(); i.hasNext();) {
            i.next();
            i.set(o);
        }
    }
    public static void copy(List dest, List src) {
        int n = src.size();
        if (n > dest.size()) throw new IndexOutOfBoundsException("Source does not fit in dest");
        ListIterator d = dest.listIterator();
        for (Iterator s = src.iterator(); s.hasNext();) {
            d.next();
            d.set(s.next());
        }
    }
    public static Object min(Collection coll) { return min(coll, null); }
    public static Object min(Collection coll, Comparator c) {
        Iterator i = coll.iterator();
        Object best = i.next();
        while (i.hasNext()) {
            Object o = i.next();
            if (compare(o, best, c) < 0) best = o;
        }
        return best;
    }
    public static Object max(Collection coll) { return max(coll, null); }
    public static Object max(Collection coll, Comparator c) {
        Iterator i = coll.iterator();
        Object best = i.next();
        while (i.hasNext()) {
            Object o = i.next();
            if (compare(o, best, c) > 0) best = o;
        }
        return best;
    }
    public static void rotate(List list, int distance) {
        int size = list.size();
        if (size == 0) return;
        distance = distance % size;
        if (distance < 0) distance += size;
        if (distance == 0) return;
        for (int start = 0, moved = 0; moved != size; start++) {
            Object displaced = list.get(start);
            int i = start;
            do {
                i += distance;
                if (i >= size) i -= size;
                displaced = list.set(i, displaced);
                moved++;
            } while (i != start);
        }
    }
    public static boolean replaceAll(List list, Object oldVal, Object newVal) {
        boolean changed = false;
        for (ListIterator i = list.listIterator(); i.hasNext();) {
            Object o = i.next();
            if (oldVal == null ? o == null : oldVal.equals(o)) {
                i.set(newVal);
                changed = true;
            }
        }
        return changed;
    }
    public static int indexOfSubList(List source, List target) {
        int n = source.size(), m = target.size();
        outer:
        for (int i = 0; i <= n - m; i++) {
            for (int j = 0; j < m; j++) {
                Object a = target.get(j), b = source.get(i + j);
                if (!(a == null ? b == null : a.equals(b))) continue outer;
            }
            return i;
        }
        return -1;
    }
    public static int lastIndexOfSubList(List source, List target) {
        int n = source.size(), m = target.size();
        outer:
        for (int i = n - m; i >= 0; i--) {
            for (int j = 0; j < m; j++) {
                Object a = target.get(j), b = source.get(i + j);
                if (!(a == null ? b == null : a.equals(b))) continue outer;
            }
            return i;
        }
        return -1;
    }

    // Unmodifiable views.

    public static Collection unmodifiableCollection(Collection c) { return new UnmodifiableCollection(c); }
    static class UnmodifiableCollection implements Collection, java.io.Serializable {
        final Collection c;
        UnmodifiableCollection(Collection c) {
            if (c == null) throw new NullPointerException();
            this.c = c;
        }
        public int size() { return c.size(); }
        public boolean isEmpty() { return c.isEmpty(); }
        public boolean contains(Object o) { return c.contains(o); }
        public Object[] toArray() { return c.toArray(); }
        public Object[] toArray(Object[] a) { return c.toArray(a); }
        public String toString() { return c.toString(); }
        public Iterator iterator() {
            return new Iterator() {
                Iterator i = c.iterator();
                public boolean hasNext() { return i.hasNext(); }
                public Object next() { return i.next(); }
                public void remove() { throw new UnsupportedOperationException(); }
            };
        }
        public boolean add(Object o) { throw new UnsupportedOperationException(); }
        public boolean remove(Object o) { throw new UnsupportedOperationException(); }
        public boolean containsAll(Collection coll) { return c.containsAll(coll); }
        public boolean addAll(Collection coll) { throw new UnsupportedOperationException(); }
        public boolean removeAll(Collection coll) { throw new UnsupportedOperationException(); }
        public boolean retainAll(Collection coll) { throw new UnsupportedOperationException(); }
        public void clear() { throw new UnsupportedOperationException(); }
    }
    public static Set unmodifiableSet(Set s) { return new UnmodifiableSet(s); }
    static class UnmodifiableSet extends UnmodifiableCollection implements Set {
        UnmodifiableSet(Set s) { super(s); }
        public boolean equals(Object o) { return o == this || c.equals(o); }
        public int hashCode() { return c.hashCode(); }
    }
    public static SortedSet unmodifiableSortedSet(SortedSet s) { return new UnmodifiableSortedSet(s); }
    static class UnmodifiableSortedSet extends UnmodifiableSet implements SortedSet {
        private final SortedSet ss;
        UnmodifiableSortedSet(SortedSet s) {
            super(s);
            ss = s;
        }
        public Comparator comparator() { return ss.comparator(); }
        public SortedSet subSet(Object a, Object b) { return new UnmodifiableSortedSet(ss.subSet(a, b)); }
        public SortedSet headSet(Object b) { return new UnmodifiableSortedSet(ss.headSet(b)); }
        public SortedSet tailSet(Object a) { return new UnmodifiableSortedSet(ss.tailSet(a)); }
        public Object first() { return ss.first(); }
        public Object last() { return ss.last(); }
    }
    public static List unmodifiableList(List list) {
        return list instanceof RandomAccess ? new UnmodifiableRandomAccessList(list) : new UnmodifiableList(list);
    }
    static class UnmodifiableList extends UnmodifiableCollection implements List {
        final List list;
        UnmodifiableList(List list) {
            super(list);
            this.list = list;
        }
        public boolean equals(Object o) { return o == this || list.equals(o); }
        public int hashCode() { return list.hashCode(); }
        public Object get(int index) { return list.get(index); }
        public Object set(int index, Object o) { throw new UnsupportedOperationException(); }
        public void add(int index, Object o) { throw new UnsupportedOperationException(); }
        public Object remove(int index) { throw new UnsupportedOperationException(); }
        public int indexOf(Object o) { return list.indexOf(o); }
        public int lastIndexOf(Object o) { return list.lastIndexOf(o); }
        public boolean addAll(int index, Collection c) { throw new UnsupportedOperationException(); }
        public ListIterator listIterator() { return listIterator(0); }
        public ListIterator listIterator(final int index) {
            return new ListIterator() {
                ListIterator i = list.listIterator(index);
                public boolean hasNext() { return i.hasNext(); }
                public Object next() { return i.next(); }
                public boolean hasPrevious() { return i.hasPrevious(); }
                public Object previous() { return i.previous(); }
                public int nextIndex() { return i.nextIndex(); }
                public int previousIndex() { return i.previousIndex(); }
                public void remove() { throw new UnsupportedOperationException(); }
                public void set(Object o) { throw new UnsupportedOperationException(); }
                public void add(Object o) { throw new UnsupportedOperationException(); }
            };
        }
        public List subList(int from, int to) { return new UnmodifiableList(list.subList(from, to)); }
    }
    static class UnmodifiableRandomAccessList extends UnmodifiableList implements RandomAccess {
        UnmodifiableRandomAccessList(List list) { super(list); }
        public List subList(int from, int to) { return new UnmodifiableRandomAccessList(list.subList(from, to)); }
    }
    public static Map unmodifiableMap(Map m) { return new UnmodifiableMap(m); }
    static class UnmodifiableMap implements Map, java.io.Serializable {
        private final Map m;
        UnmodifiableMap(Map m) {
            if (m == null) throw new NullPointerException();
            this.m = m;
        }
        public int size() { return m.size(); }
        public boolean isEmpty() { return m.isEmpty(); }
        public boolean containsKey(Object key) { return m.containsKey(key); }
        public boolean containsValue(Object val) { return m.containsValue(val); }
        public Object get(Object key) { return m.get(key); }
        public Object put(Object key, Object value) { throw new UnsupportedOperationException(); }
        public Object remove(Object key) { throw new UnsupportedOperationException(); }
        public void putAll(Map t) { throw new UnsupportedOperationException(); }
        public void clear() { throw new UnsupportedOperationException(); }
        public Set keySet() { return unmodifiableSet(m.keySet()); }
        public Collection values() { return unmodifiableCollection(m.values()); }
        public Set entrySet() {
            return new UnmodifiableSet(m.entrySet()) {
                public Iterator iterator() {
                    return new Iterator() {
                        Iterator i = c.iterator();
                        public boolean hasNext() { return i.hasNext(); }
                        public Object next() {
                            final Map.Entry e = (Map.Entry) i.next();
                            return new Map.Entry() {
                                public Object getKey() { return e.getKey(); }
                                public Object getValue() { return e.getValue(); }
                                public Object setValue(Object v) { throw new UnsupportedOperationException(); }
                                public boolean equals(Object o) { return AbstractMap.entryEquals(this, o); }
                                public int hashCode() { return e.hashCode(); }
                                public String toString() { return e.toString(); }
                            };
                        }
                        public void remove() { throw new UnsupportedOperationException(); }
                    };
                }
                public Object[] toArray() { return toArray(new Object[size()]); }
                public Object[] toArray(Object[] a) {
                    Object[] r = a.length >= size() ? a : (Object[]) java.lang.reflect.Array.newInstance(a.getClass().getComponentType(), size());
                    Iterator it = iterator();
                    int n = 0;
                    while (it.hasNext()) r[n++] = it.next();
                    if (r.length > n) r[n] = null;
                    return r;
                }
            };
        }
        public boolean equals(Object o) { return o == this || m.equals(o); }
        public int hashCode() { return m.hashCode(); }
        public String toString() { return m.toString(); }
    }
    public static SortedMap unmodifiableSortedMap(SortedMap m) { return new UnmodifiableSortedMap(m); }
    static class UnmodifiableSortedMap extends UnmodifiableMap implements SortedMap {
        private final SortedMap sm;
        UnmodifiableSortedMap(SortedMap m) {
            super(m);
            sm = m;
        }
        public Comparator comparator() { return sm.comparator(); }
        public SortedMap subMap(Object a, Object b) { return new UnmodifiableSortedMap(sm.subMap(a, b)); }
        public SortedMap headMap(Object b) { return new UnmodifiableSortedMap(sm.headMap(b)); }
        public SortedMap tailMap(Object a) { return new UnmodifiableSortedMap(sm.tailMap(a)); }
        public Object firstKey() { return sm.firstKey(); }
        public Object lastKey() { return sm.lastKey(); }
    }

    // Synchronized views: every call holds the monitor of mutex.

    public static Collection synchronizedCollection(Collection c) { return new SynchronizedCollection(c, null); }
    static Collection synchronizedCollection(Collection c, Object mutex) { return new SynchronizedCollection(c, mutex); }
    static class SynchronizedCollection implements Collection, java.io.Serializable {
        final Collection c;
        final Object mutex;
        SynchronizedCollection(Collection c, Object mutex) {
            if (c == null) throw new NullPointerException();
            this.c = c;
            this.mutex = mutex == null ? this : mutex;
        }
        public int size() { synchronized (mutex) { return c.size(); } }
        public boolean isEmpty() { synchronized (mutex) { return c.isEmpty(); } }
        public boolean contains(Object o) { synchronized (mutex) { return c.contains(o); } }
        public Object[] toArray() { synchronized (mutex) { return c.toArray(); } }
        public Object[] toArray(Object[] a) { synchronized (mutex) { return c.toArray(a); } }
        public Iterator iterator() { return c.iterator(); }
        public boolean add(Object o) { synchronized (mutex) { return c.add(o); } }
        public boolean remove(Object o) { synchronized (mutex) { return c.remove(o); } }
        public boolean containsAll(Collection coll) { synchronized (mutex) { return c.containsAll(coll); } }
        public boolean addAll(Collection coll) { synchronized (mutex) { return c.addAll(coll); } }
        public boolean removeAll(Collection coll) { synchronized (mutex) { return c.removeAll(coll); } }
        public boolean retainAll(Collection coll) { synchronized (mutex) { return c.retainAll(coll); } }
        public void clear() { synchronized (mutex) { c.clear(); } }
        public String toString() { synchronized (mutex) { return c.toString(); } }
    }
    public static Set synchronizedSet(Set s) { return new SynchronizedSet(s, null); }
    static Set synchronizedSet(Set s, Object mutex) { return new SynchronizedSet(s, mutex); }
    static class SynchronizedSet extends SynchronizedCollection implements Set {
        SynchronizedSet(Set s, Object mutex) { super(s, mutex); }
        public boolean equals(Object o) { synchronized (mutex) { return c.equals(o); } }
        public int hashCode() { synchronized (mutex) { return c.hashCode(); } }
    }
    public static SortedSet synchronizedSortedSet(SortedSet s) { return new SynchronizedSortedSet(s, null); }
    static class SynchronizedSortedSet extends SynchronizedSet implements SortedSet {
        private final SortedSet ss;
        SynchronizedSortedSet(SortedSet s, Object mutex) {
            super(s, mutex);
            ss = s;
        }
        public Comparator comparator() { synchronized (mutex) { return ss.comparator(); } }
        public SortedSet subSet(Object a, Object b) { synchronized (mutex) { return new SynchronizedSortedSet(ss.subSet(a, b), mutex); } }
        public SortedSet headSet(Object b) { synchronized (mutex) { return new SynchronizedSortedSet(ss.headSet(b), mutex); } }
        public SortedSet tailSet(Object a) { synchronized (mutex) { return new SynchronizedSortedSet(ss.tailSet(a), mutex); } }
        public Object first() { synchronized (mutex) { return ss.first(); } }
        public Object last() { synchronized (mutex) { return ss.last(); } }
    }
    public static List synchronizedList(List list) { return synchronizedList(list, null); }
    static List synchronizedList(List list, Object mutex) {
        return list instanceof RandomAccess ? new SynchronizedRandomAccessList(list, mutex) : new SynchronizedList(list, mutex);
    }
    static class SynchronizedList extends SynchronizedCollection implements List {
        final List list;
        SynchronizedList(List list, Object mutex) {
            super(list, mutex);
            this.list = list;
        }
        public boolean equals(Object o) { synchronized (mutex) { return list.equals(o); } }
        public int hashCode() { synchronized (mutex) { return list.hashCode(); } }
        public Object get(int index) { synchronized (mutex) { return list.get(index); } }
        public Object set(int index, Object o) { synchronized (mutex) { return list.set(index, o); } }
        public void add(int index, Object o) { synchronized (mutex) { list.add(index, o); } }
        public Object remove(int index) { synchronized (mutex) { return list.remove(index); } }
        public int indexOf(Object o) { synchronized (mutex) { return list.indexOf(o); } }
        public int lastIndexOf(Object o) { synchronized (mutex) { return list.lastIndexOf(o); } }
        public boolean addAll(int index, Collection c) { synchronized (mutex) { return list.addAll(index, c); } }
        public ListIterator listIterator() { return list.listIterator(); }
        public ListIterator listIterator(int index) { return list.listIterator(index); }
        public List subList(int from, int to) { synchronized (mutex) { return new SynchronizedList(list.subList(from, to), mutex); } }
    }
    static class SynchronizedRandomAccessList extends SynchronizedList implements RandomAccess {
        SynchronizedRandomAccessList(List list, Object mutex) { super(list, mutex); }
        public List subList(int from, int to) {
            synchronized (mutex) { return new SynchronizedRandomAccessList(list.subList(from, to), mutex); }
        }
    }
    public static Map synchronizedMap(Map m) { return new SynchronizedMap(m, null); }
    static class SynchronizedMap implements Map, java.io.Serializable {
        private final Map m;
        final Object mutex;
        SynchronizedMap(Map m, Object mutex) {
            if (m == null) throw new NullPointerException();
            this.m = m;
            this.mutex = mutex == null ? this : mutex;
        }
        public int size() { synchronized (mutex) { return m.size(); } }
        public boolean isEmpty() { synchronized (mutex) { return m.isEmpty(); } }
        public boolean containsKey(Object key) { synchronized (mutex) { return m.containsKey(key); } }
        public boolean containsValue(Object value) { synchronized (mutex) { return m.containsValue(value); } }
        public Object get(Object key) { synchronized (mutex) { return m.get(key); } }
        public Object put(Object key, Object value) { synchronized (mutex) { return m.put(key, value); } }
        public Object remove(Object key) { synchronized (mutex) { return m.remove(key); } }
        public void putAll(Map map) { synchronized (mutex) { m.putAll(map); } }
        public void clear() { synchronized (mutex) { m.clear(); } }
        private transient Set keySet, entrySet;
        private transient Collection values;
        public Set keySet() {
            synchronized (mutex) {
                if (keySet == null) keySet = new SynchronizedSet(m.keySet(), mutex);
                return keySet;
            }
        }
        public Set entrySet() {
            synchronized (mutex) {
                if (entrySet == null) entrySet = new SynchronizedSet(m.entrySet(), mutex);
                return entrySet;
            }
        }
        public Collection values() {
            synchronized (mutex) {
                if (values == null) values = new SynchronizedCollection(m.values(), mutex);
                return values;
            }
        }
        public boolean equals(Object o) { synchronized (mutex) { return m.equals(o); } }
        public int hashCode() { synchronized (mutex) { return m.hashCode(); } }
        public String toString() { synchronized (mutex) { return m.toString(); } }
    }
    public static SortedMap synchronizedSortedMap(SortedMap m) { return new SynchronizedSortedMap(m, null); }
    static class SynchronizedSortedMap extends SynchronizedMap implements SortedMap {
        private final SortedMap sm;
        SynchronizedSortedMap(SortedMap m, Object mutex) {
            super(m, mutex);
            sm = m;
        }
        public Comparator comparator() { synchronized (mutex) { return sm.comparator(); } }
        public SortedMap subMap(Object a, Object b) { synchronized (mutex) { return new SynchronizedSortedMap(sm.subMap(a, b), mutex); } }
        public SortedMap headMap(Object b) { synchronized (mutex) { return new SynchronizedSortedMap(sm.headMap(b), mutex); } }
        public SortedMap tailMap(Object a) { synchronized (mutex) { return new SynchronizedSortedMap(sm.tailMap(a), mutex); } }
        public Object firstKey() { synchronized (mutex) { return sm.firstKey(); } }
        public Object lastKey() { synchronized (mutex) { return sm.lastKey(); } }
    }

    // Empty, single and repeated collections.

    public static final Set EMPTY_SET = new EmptySet();
    private static final class EmptySet extends AbstractSet implements java.io.Serializable {
        public Iterator iterator() { return EMPTY_LIST.iterator(); }
        public int size() { return 0; }
        public boolean contains(Object o) { return false; }
    }
    public static final List EMPTY_LIST = new EmptyList();
    private static final class EmptyList extends AbstractList implements RandomAccess, java.io.Serializable {
        public int size() { return 0; }
        public boolean contains(Object o) { return false; }
        public Object get(int index) { throw new IndexOutOfBoundsException("Index: " + index); }
    }
    public static final Map EMPTY_MAP = new EmptyMap();
    private static final class EmptyMap extends AbstractMap implements java.io.Serializable {
        public int size() { return 0; }
        public boolean isEmpty() { return true; }
        public boolean containsKey(Object key) { return false; }
        public boolean containsValue(Object value) { return false; }
        public Object get(Object key) { return null; }
        public Set keySet() { return EMPTY_SET; }
        public Collection values() { return EMPTY_SET; }
        public Set entrySet() { return EMPTY_SET; }
        public boolean equals(Object o) { return (o instanceof Map) && ((Map) o).size() == 0; }
        public int hashCode() { return 0; }
    }
    public static Set singleton(Object o) { return new SingletonSet(o); }
    private static final class SingletonSet extends AbstractSet implements java.io.Serializable {
        private final Object element;
        SingletonSet(Object o) { element = o; }
        public Iterator iterator() { return singletonList(element).iterator(); }
        public int size() { return 1; }
        public boolean contains(Object o) { return AbstractMap.eq(o, element); }
    }
    public static List singletonList(Object o) { return new SingletonList(o); }
    private static final class SingletonList extends AbstractList implements RandomAccess, java.io.Serializable {
        private final Object element;
        SingletonList(Object o) { element = o; }
        public int size() { return 1; }
        public boolean contains(Object o) { return AbstractMap.eq(o, element); }
        public Object get(int index) {
            if (index != 0) throw new IndexOutOfBoundsException("Index: " + index + ", Size: 1");
            return element;
        }
    }
    public static Map singletonMap(Object key, Object value) { return new SingletonMap(key, value); }
    private static final class SingletonMap extends AbstractMap implements java.io.Serializable {
        private final Object k, v;
        private transient Set entries;
        SingletonMap(Object key, Object value) { k = key; v = value; }
        public int size() { return 1; }
        public boolean isEmpty() { return false; }
        public boolean containsKey(Object key) { return AbstractMap.eq(key, k); }
        public boolean containsValue(Object value) { return AbstractMap.eq(value, v); }
        public Object get(Object key) { return AbstractMap.eq(key, k) ? v : null; }
        public Set keySet() { return singleton(k); }
        public Collection values() { return singleton(v); }
        public Set entrySet() {
            if (entries == null) entries = singleton(new ImmutableEntry(k, v));
            return entries;
        }
    }
    private static final class ImmutableEntry implements Map.Entry {
        private final Object k, v;
        ImmutableEntry(Object key, Object value) { k = key; v = value; }
        public Object getKey() { return k; }
        public Object getValue() { return v; }
        public Object setValue(Object value) { throw new UnsupportedOperationException(); }
        public boolean equals(Object o) { return AbstractMap.entryEquals(this, o); }
        public int hashCode() { return AbstractMap.entryHash(k, v); }
        public String toString() { return k + "=" + v; }
    }
    public static List nCopies(int n, Object o) {
        if (n < 0) throw new IllegalArgumentException("List length = " + n);
        return new CopiesList(n, o);
    }
    private static final class CopiesList extends AbstractList implements RandomAccess, java.io.Serializable {
        private final int n;
        private final Object element;
        CopiesList(int n, Object o) { this.n = n; element = o; }
        public int size() { return n; }
        public boolean contains(Object o) { return n != 0 && AbstractMap.eq(o, element); }
        public Object get(int index) {
            if (index < 0 || index >= n) throw new IndexOutOfBoundsException("Index: " + index + ", Size: " + n);
            return element;
        }
    }
    private static final Comparator REVERSE_ORDER = new ReverseComparator();
    private static final class ReverseComparator implements Comparator, java.io.Serializable {
        public int compare(Object a, Object b) { return ((Comparable) b).compareTo(a); }
    }
    public static Comparator reverseOrder() { return REVERSE_ORDER; }
    public static Enumeration enumeration(final Collection c) {
        return new Enumeration() {
            Iterator i = c.iterator();
            public boolean hasMoreElements() { return i.hasNext(); }
            public Object nextElement() { return i.next(); }
        };
    }
    public static ArrayList list(Enumeration e) {
        ArrayList l = new ArrayList();
        while (e.hasMoreElements()) l.add(e.nextElement());
        return l;
    }
}
