package java.util;

/** A growable array of objects; every operation holds the vector's monitor. */
public class Vector extends AbstractList implements List, RandomAccess, Cloneable, java.io.Serializable {
    protected Object[] elementData;
    protected int elementCount;
    protected int capacityIncrement;

    public Vector() { this(10); }
    public Vector(int initialCapacity) { this(initialCapacity, 0); }
    public Vector(int initialCapacity, int capacityIncrement) {
        if (initialCapacity < 0) throw new IllegalArgumentException("Illegal Capacity: " + initialCapacity);
        elementData = new Object[initialCapacity];
        this.capacityIncrement = capacityIncrement;
    }
    public Vector(Collection c) {
        elementCount = c.size();
        elementData = new Object[(int) Math.min((elementCount * 110L) / 100, Integer.MAX_VALUE)];
        c.toArray(elementData);
    }

    private void ensure(int capacity) {
        if (capacity <= elementData.length) return;
        int grown = capacityIncrement > 0 ? elementData.length + capacityIncrement
                                          : elementData.length * 2;
        Object[] bigger = new Object[Math.max(grown, capacity)];
        System.arraycopy(elementData, 0, bigger, 0, elementCount);
        elementData = bigger;
    }
    private void check(int index) {
        if (index >= elementCount) throw new ArrayIndexOutOfBoundsException(index + " >= " + elementCount);
        if (index < 0) throw new ArrayIndexOutOfBoundsException(index);
    }

    public synchronized void copyInto(Object[] array) { System.arraycopy(elementData, 0, array, 0, elementCount); }
    public synchronized void trimToSize() {
        modCount++;
        if (elementCount < elementData.length) {
            Object[] exact = new Object[elementCount];
            System.arraycopy(elementData, 0, exact, 0, elementCount);
            elementData = exact;
        }
    }
    public synchronized void ensureCapacity(int minCapacity) {
        modCount++;
        ensure(minCapacity);
    }
    public synchronized void setSize(int newSize) {
        modCount++;
        if (newSize > elementCount) ensure(newSize);
        else for (int i = newSize; i < elementCount; i++) elementData[i] = null;
        elementCount = newSize;
    }
    public synchronized int capacity() { return elementData.length; }
    public synchronized int size() { return elementCount; }
    public synchronized boolean isEmpty() { return elementCount == 0; }
    public Enumeration elements() {
        return new Enumeration() {
            int next;
            public boolean hasMoreElements() { return next < elementCount; }
            public Object nextElement() {
                synchronized (Vector.this) {
                    if (next < elementCount) return elementData[next++];
                }
                throw new NoSuchElementException("Vector Enumeration");
            }
        };
    }
    public boolean contains(Object o) { return indexOf(o, 0) >= 0; }
    public int indexOf(Object o) { return indexOf(o, 0); }
    public synchronized int indexOf(Object o, int index) {
        for (int i = index; i < elementCount; i++)
            if (o == null ? elementData[i] == null : o.equals(elementData[i])) return i;
        return -1;
    }
    public synchronized int lastIndexOf(Object o) { return lastIndexOf(o, elementCount - 1); }
    public synchronized int lastIndexOf(Object o, int index) {
        if (index >= elementCount) throw new IndexOutOfBoundsException(index + " >= " + elementCount);
        for (int i = index; i >= 0; i--)
            if (o == null ? elementData[i] == null : o.equals(elementData[i])) return i;
        return -1;
    }
    public synchronized Object elementAt(int index) {
        check(index);
        return elementData[index];
    }
    public synchronized Object firstElement() {
        if (elementCount == 0) throw new NoSuchElementException();
        return elementData[0];
    }
    public synchronized Object lastElement() {
        if (elementCount == 0) throw new NoSuchElementException();
        return elementData[elementCount - 1];
    }
    public synchronized void setElementAt(Object o, int index) {
        check(index);
        elementData[index] = o;
    }
    public synchronized void removeElementAt(int index) {
        modCount++;
        check(index);
        System.arraycopy(elementData, index + 1, elementData, index, elementCount - index - 1);
        elementData[--elementCount] = null;
    }
    public synchronized void insertElementAt(Object o, int index) {
        modCount++;
        if (index > elementCount) throw new ArrayIndexOutOfBoundsException(index + " > " + elementCount);
        if (index < 0) throw new ArrayIndexOutOfBoundsException(index);
        ensure(elementCount + 1);
        System.arraycopy(elementData, index, elementData, index + 1, elementCount - index);
        elementData[index] = o;
        elementCount++;
    }
    public synchronized void addElement(Object o) {
        modCount++;
        ensure(elementCount + 1);
        elementData[elementCount++] = o;
    }
    public synchronized boolean removeElement(Object o) {
        modCount++;
        int i = indexOf(o);
        if (i < 0) return false;
        removeElementAt(i);
        return true;
    }
    public synchronized void removeAllElements() {
        modCount++;
        for (int i = 0; i < elementCount; i++) elementData[i] = null;
        elementCount = 0;
    }
    public synchronized Object clone() {
        try {
            Vector v = (Vector) super.clone();
            v.elementData = new Object[elementCount];
            System.arraycopy(elementData, 0, v.elementData, 0, elementCount);
            v.modCount = 0;
            return v;
        } catch (CloneNotSupportedException e) {
            throw new InternalError();
        }
    }
    public synchronized Object[] toArray() {
        Object[] a = new Object[elementCount];
        System.arraycopy(elementData, 0, a, 0, elementCount);
        return a;
    }
    public synchronized Object[] toArray(Object[] a) {
        if (a.length < elementCount)
            a = (Object[]) java.lang.reflect.Array.newInstance(a.getClass().getComponentType(), elementCount);
        System.arraycopy(elementData, 0, a, 0, elementCount);
        if (a.length > elementCount) a[elementCount] = null;
        return a;
    }
    public synchronized Object get(int index) {
        if (index >= elementCount) throw new ArrayIndexOutOfBoundsException(index);
        return elementData[index];
    }
    public synchronized Object set(int index, Object o) {
        if (index >= elementCount) throw new ArrayIndexOutOfBoundsException(index);
        Object old = elementData[index];
        elementData[index] = o;
        return old;
    }
    public synchronized boolean add(Object o) {
        modCount++;
        ensure(elementCount + 1);
        elementData[elementCount++] = o;
        return true;
    }
    public boolean remove(Object o) { return removeElement(o); }
    public void add(int index, Object o) { insertElementAt(o, index); }
    public synchronized Object remove(int index) {
        modCount++;
        if (index >= elementCount) throw new ArrayIndexOutOfBoundsException(index);
        Object old = elementData[index];
        int moved = elementCount - index - 1;
        if (moved > 0) System.arraycopy(elementData, index + 1, elementData, index, moved);
        elementData[--elementCount] = null;
        return old;
    }
    public void clear() { removeAllElements(); }
    public synchronized boolean containsAll(Collection c) { return super.containsAll(c); }
    public synchronized boolean addAll(Collection c) {
        modCount++;
        Object[] a = c.toArray();
        ensure(elementCount + a.length);
        System.arraycopy(a, 0, elementData, elementCount, a.length);
        elementCount += a.length;
        return a.length != 0;
    }
    public synchronized boolean removeAll(Collection c) { return super.removeAll(c); }
    public synchronized boolean retainAll(Collection c) { return super.retainAll(c); }
    public synchronized boolean addAll(int index, Collection c) {
        modCount++;
        if (index < 0 || index > elementCount) throw new ArrayIndexOutOfBoundsException(index);
        Object[] a = c.toArray();
        ensure(elementCount + a.length);
        int moved = elementCount - index;
        if (moved > 0) System.arraycopy(elementData, index, elementData, index + a.length, moved);
        System.arraycopy(a, 0, elementData, index, a.length);
        elementCount += a.length;
        return a.length != 0;
    }
    public synchronized boolean equals(Object o) { return super.equals(o); }
    public synchronized int hashCode() { return super.hashCode(); }
    public synchronized String toString() { return super.toString(); }
    public synchronized List subList(int from, int to) { return Collections.synchronizedList(super.subList(from, to), this); }
    protected synchronized void removeRange(int from, int to) {
        modCount++;
        System.arraycopy(elementData, to, elementData, from, elementCount - to);
        int newCount = elementCount - (to - from);
        while (elementCount != newCount) elementData[--elementCount] = null;
    }
}
