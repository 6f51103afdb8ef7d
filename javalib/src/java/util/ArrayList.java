package java.util;

public class ArrayList extends AbstractList implements List, RandomAccess, Cloneable, java.io.Serializable {
    private transient Object[] elementData;
    private int size;

    public ArrayList(int initialCapacity) {
        if (initialCapacity < 0) throw new IllegalArgumentException("Illegal Capacity: " + initialCapacity);
        elementData = new Object[initialCapacity];
    }
    public ArrayList() { this(10); }
    public ArrayList(Collection c) {
        size = c.size();
        elementData = new Object[(int) Math.min((size * 110L) / 100, Integer.MAX_VALUE)];
        c.toArray(elementData);
    }
    public void trimToSize() {
        modCount++;
        if (size < elementData.length) {
            Object[] old = elementData;
            elementData = new Object[size];
            System.arraycopy(old, 0, elementData, 0, size);
        }
    }
    public void ensureCapacity(int minCapacity) {
        modCount++;
        int old = elementData.length;
        if (minCapacity > old) {
            int grown = (old * 3) / 2 + 1;
            Object[] bigger = new Object[grown < minCapacity ? minCapacity : grown];
            System.arraycopy(elementData, 0, bigger, 0, size);
            elementData = bigger;
        }
    }
    public int size() { return size; }
    public boolean isEmpty() { return size == 0; }
    public boolean contains(Object o) { return indexOf(o) >= 0; }
    public int indexOf(Object o) {
        if (o == null) {
            for (int i = 0; i < size; i++) if (elementData[i] == null) return i;
        } else {
            for (int i = 0; i < size; i++) if (o.equals(elementData[i])) return i;
        }
        return -1;
    }
    public int lastIndexOf(Object o) {
        if (o == null) {
            for (int i = size - 1; i >= 0; i--) if (elementData[i] == null) return i;
        } else {
            for (int i = size - 1; i >= 0; i--) if (o.equals(elementData[i])) return i;
        }
        return -1;
    }
    public Object clone() {
        try {
            ArrayList v = (ArrayList) super.clone();
            v.elementData = new Object[size];
            System.arraycopy(elementData, 0, v.elementData, 0, size);
            v.modCount = 0;
            return v;
        } catch (CloneNotSupportedException e) {
            throw new InternalError();
        }
    }
    public Object[] toArray() {
        Object[] a = new Object[size];
        System.arraycopy(elementData, 0, a, 0, size);
        return a;
    }
    public Object[] toArray(Object[] a) {
        if (a.length < size) a = (Object[]) java.lang.reflect.Array.newInstance(a.getClass().getComponentType(), size);
        System.arraycopy(elementData, 0, a, 0, size);
        if (a.length > size) a[size] = null;
        return a;
    }
    public Object get(int index) {
        rangeCheck(index);
        return elementData[index];
    }
    public Object set(int index, Object o) {
        rangeCheck(index);
        Object old = elementData[index];
        elementData[index] = o;
        return old;
    }
    public boolean add(Object o) {
        ensureCapacity(size + 1);
        elementData[size++] = o;
        return true;
    }
    public void add(int index, Object o) {
        if (index > size || index < 0) throw new IndexOutOfBoundsException("Index: " + index + ", Size: " + size);
        ensureCapacity(size + 1);
        System.arraycopy(elementData, index, elementData, index + 1, size - index);
        elementData[index] = o;
        size++;
    }
    public Object remove(int index) {
        rangeCheck(index);
        modCount++;
        Object old = elementData[index];
        int moved = size - index - 1;
        if (moved > 0) System.arraycopy(elementData, index + 1, elementData, index, moved);
        elementData[--size] = null;
        return old;
    }
    public void clear() {
        modCount++;
        for (int i = 0; i < size; i++) elementData[i] = null;
        size = 0;
    }
    public boolean addAll(Collection c) {
        Object[] a = c.toArray();
        ensureCapacity(size + a.length);
        System.arraycopy(a, 0, elementData, size, a.length);
        size += a.length;
        return a.length != 0;
    }
    public boolean addAll(int index, Collection c) {
        if (index > size || index < 0) throw new IndexOutOfBoundsException("Index: " + index + ", Size: " + size);
        Object[] a = c.toArray();
        ensureCapacity(size + a.length);
        int moved = size - index;
        if (moved > 0) System.arraycopy(elementData, index, elementData, index + a.length, moved);
        System.arraycopy(a, 0, elementData, index, a.length);
        size += a.length;
        return a.length != 0;
    }
    protected void removeRange(int from, int to) {
        modCount++;
        System.arraycopy(elementData, to, elementData, from, size - to);
        int newSize = size - (to - from);
        while (size != newSize) elementData[--size] = null;
    }
    private void rangeCheck(int index) {
        if (index >= size || index < 0) throw new IndexOutOfBoundsException("Index: " + index + ", Size: " + size);
    }
}
