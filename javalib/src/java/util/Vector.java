package java.util;

/** A growable array of objects; every operation holds the vector's monitor. */
public class Vector {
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

    private void ensure(int capacity) {
        if (capacity <= elementData.length) return;
        int grown = capacityIncrement > 0 ? elementData.length + capacityIncrement
                                          : elementData.length * 2;
        Object[] bigger = new Object[Math.max(grown, capacity)];
        System.arraycopy(elementData, 0, bigger, 0, elementCount);
        elementData = bigger;
    }

    private void check(int index, int limit) {
        if (index < 0 || index >= limit)
            throw new ArrayIndexOutOfBoundsException(index + " >= " + elementCount);
    }

    public synchronized int size() { return elementCount; }
    public synchronized boolean isEmpty() { return elementCount == 0; }
    public synchronized int capacity() { return elementData.length; }
    public synchronized Object elementAt(int index) {
        check(index, elementCount);
        return elementData[index];
    }
    public Object get(int index) { return elementAt(index); }
    public synchronized Object firstElement() {
        if (elementCount == 0) throw new NoSuchElementException();
        return elementData[0];
    }
    public synchronized Object lastElement() {
        if (elementCount == 0) throw new NoSuchElementException();
        return elementData[elementCount - 1];
    }
    public synchronized void setElementAt(Object o, int index) {
        check(index, elementCount);
        elementData[index] = o;
    }
    public synchronized Object set(int index, Object o) {
        check(index, elementCount);
        Object old = elementData[index];
        elementData[index] = o;
        return old;
    }
    public synchronized void addElement(Object o) {
        ensure(elementCount + 1);
        elementData[elementCount++] = o;
    }
    public boolean add(Object o) {
        addElement(o);
        return true;
    }
    public synchronized void insertElementAt(Object o, int index) {
        if (index < 0 || index > elementCount)
            throw new ArrayIndexOutOfBoundsException(index + " > " + elementCount);
        ensure(elementCount + 1);
        System.arraycopy(elementData, index, elementData, index + 1, elementCount - index);
        elementData[index] = o;
        elementCount++;
    }
    public synchronized void removeElementAt(int index) {
        check(index, elementCount);
        System.arraycopy(elementData, index + 1, elementData, index, elementCount - index - 1);
        elementData[--elementCount] = null;
    }
    public synchronized Object remove(int index) {
        check(index, elementCount);
        Object old = elementData[index];
        removeElementAt(index);
        return old;
    }
    public synchronized boolean removeElement(Object o) {
        int i = indexOf(o);
        if (i < 0) return false;
        removeElementAt(i);
        return true;
    }
    public synchronized void removeAllElements() {
        for (int i = 0; i < elementCount; i++) elementData[i] = null;
        elementCount = 0;
    }
    public synchronized int indexOf(Object o) {
        for (int i = 0; i < elementCount; i++)
            if (o == null ? elementData[i] == null : o.equals(elementData[i])) return i;
        return -1;
    }
    public boolean contains(Object o) { return indexOf(o) >= 0; }
    public synchronized void copyInto(Object[] array) {
        System.arraycopy(elementData, 0, array, 0, elementCount);
    }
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
}
