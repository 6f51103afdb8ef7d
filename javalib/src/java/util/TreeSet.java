package java.util;

public class TreeSet extends AbstractSet implements SortedSet, Cloneable, java.io.Serializable {
    private transient SortedMap m;
    private transient Set keys;
    private static final Object PRESENT = new Object();

    private TreeSet(SortedMap m) {
        this.m = m;
        keys = m.keySet();
    }
    public TreeSet() { this(new TreeMap()); }
    public TreeSet(Comparator c) { this(new TreeMap(c)); }
    public TreeSet(Collection c) {
        this();
        addAll(c);
    }
    public TreeSet(SortedSet s) {
        this(s.comparator());
        addAll(s);
    }
    public Iterator iterator() { return keys.iterator(); }
    public int size() { return m.size(); }
    public boolean isEmpty() { return m.isEmpty(); }
    public boolean contains(Object o) { return m.containsKey(o); }
    public boolean add(Object o) { return m.put(o, PRESENT) == null; }
    public boolean remove(Object o) { return m.remove(o) == PRESENT; }
    public void clear() { m.clear(); }
    public SortedSet subSet(Object from, Object to) { return new TreeSet(m.subMap(from, to)); }
    public SortedSet headSet(Object to) { return new TreeSet(m.headMap(to)); }
    public SortedSet tailSet(Object from) { return new TreeSet(m.tailMap(from)); }
    public Comparator comparator() { return m.comparator(); }
    public Object first() { return m.firstKey(); }
    public Object last() { return m.lastKey(); }
    public Object clone() {
        TreeSet clone;
        try {
            clone = (TreeSet) super.clone();
        } catch (CloneNotSupportedException e) {
            throw new InternalError();
        }
        clone.m = new TreeMap(m);
        clone.keys = clone.m.keySet();
        return clone;
    }
}
