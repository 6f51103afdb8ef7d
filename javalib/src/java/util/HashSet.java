package java.util;

public class HashSet extends AbstractSet implements Set, Cloneable, java.io.Serializable {
    private transient HashMap map;
    private static final Object PRESENT = new Object();

    public HashSet() { map = new HashMap(); }
    public HashSet(Collection c) {
        map = new HashMap(Math.max((int) (c.size() / .75f) + 1, 16));
        addAll(c);
    }
    public HashSet(int initialCapacity, float loadFactor) { map = new HashMap(initialCapacity, loadFactor); }
    public HashSet(int initialCapacity) { map = new HashMap(initialCapacity); }
    HashSet(int initialCapacity, float loadFactor, boolean linked) {
        map = new LinkedHashMap(initialCapacity, loadFactor);
    }
    public Iterator iterator() { return map.keySet().iterator(); }
    public int size() { return map.size(); }
    public boolean isEmpty() { return map.isEmpty(); }
    public boolean contains(Object o) { return map.containsKey(o); }
    public boolean add(Object o) { return map.put(o, PRESENT) == null; }
    public boolean remove(Object o) { return map.remove(o) == PRESENT; }
    public void clear() { map.clear(); }
    public Object clone() {
        try {
            HashSet copy = (HashSet) super.clone();
            copy.map = (HashMap) map.clone();
            return copy;
        } catch (CloneNotSupportedException e) {
            throw new InternalError();
        }
    }
}
