package java.util;

public class LinkedList extends AbstractSequentialList implements List, Cloneable, java.io.Serializable {
    private transient Entry header = new Entry(null, null, null);
    private transient int size = 0;

    private static final class Entry {
        Object element;
        Entry next, previous;
        Entry(Object element, Entry next, Entry previous) {
            this.element = element;
            this.next = next;
            this.previous = previous;
        }
    }

    public LinkedList() { header.next = header.previous = header; }
    public LinkedList(Collection c) {
        this();
        addAll(c);
    }
    public Object getFirst() {
        if (size == 0) throw new NoSuchElementException();
        return header.next.element;
    }
    public Object getLast() {
        if (size == 0) throw new NoSuchElementException();
        return header.previous.element;
    }
    public Object removeFirst() {
        if (size == 0) throw new NoSuchElementException();
        Object first = header.next.element;
        remove(header.next);
        return first;
    }
    public Object removeLast() {
        if (size == 0) throw new NoSuchElementException();
        Object last = header.previous.element;
        remove(header.previous);
        return last;
    }
    public void addFirst(Object o) { addBefore(o, header.next); }
    public void addLast(Object o) { addBefore(o, header); }
    public boolean contains(Object o) { return indexOf(o) != -1; }
    public int size() { return size; }
    public boolean add(Object o) {
        addBefore(o, header);
        return true;
    }
    public boolean remove(Object o) {
        for (Entry e = header.next; e != header; e = e.next) {
            if (o == null ? e.element == null : o.equals(e.element)) {
                remove(e);
                return true;
            }
        }
        return false;
    }
    public boolean addAll(Collection c) { return addAll(size, c); }
    public boolean addAll(int index, Collection c) {
        if (index < 0 || index > size) throw new IndexOutOfBoundsException("Index: " + index + ", Size: " + size);
        Object[] a = c.toArray();
        if (a.length == 0) return false;
        modCount++;
        Entry successor = index == size ? header : entry(index);
        Entry predecessor = successor.previous;
        for (int i = 0; i < a.length; i++) {
            Entry e = new Entry(a[i], successor, predecessor);
            predecessor.next = e;
            predecessor = e;
        }
        successor.previous = predecessor;
        size += a.length;
        return true;
    }
    public void clear() {
        modCount++;
        header.next = header.previous = header;
        size = 0;
    }
    public Object get(int index) { return entry(index).element; }
    public Object set(int index, Object o) {
        Entry e = entry(index);
        Object old = e.element;
        e.element = o;
        return old;
    }
    public void add(int index, Object o) { addBefore(o, index == size ? header : entry(index)); }
    public Object remove(int index) {
        Entry e = entry(index);
        remove(e);
        return e.element;
    }
    private Entry entry(int index) {
        if (index < 0 || index >= size) throw new IndexOutOfBoundsException("Index: " + index + ", Size: " + size);
        Entry e = header;
        if (index < (size >> 1)) {
            for (int i = 0; i <= index; i++) e = e.next;
        } else {
            for (int i = size; i > index; i--) e = e.previous;
        }
        return e;
    }
    public int indexOf(Object o) {
        int index = 0;
        for (Entry e = header.next; e != header; e = e.next, index++)
            if (o == null ? e.element == null : o.equals(e.element)) return index;
        return -1;
    }
    public int lastIndexOf(Object o) {
        int index = size;
        for (Entry e = header.previous; e != header; e = e.previous) {
            index--;
            if (o == null ? e.element == null : o.equals(e.element)) return index;
        }
        return -1;
    }
    public ListIterator listIterator(int index) { return new ListItr(index); }

    private class ListItr implements ListIterator {
        private Entry lastReturned = header;
        private Entry next;
        private int nextIndex;
        private int expectedModCount = modCount;

        ListItr(int index) {
            if (index < 0 || index > size) throw new IndexOutOfBoundsException("Index: " + index + ", Size: " + size);
            if (index < (size >> 1)) {
                next = header.next;
                for (nextIndex = 0; nextIndex < index; nextIndex++) next = next.next;
            } else {
                next = header;
                for (nextIndex = size; nextIndex > index; nextIndex--) next = next.previous;
            }
        }
        public boolean hasNext() { return nextIndex != size; }
        public Object next() {
            checkForComodification();
            if (nextIndex == size) throw new NoSuchElementException();
            lastReturned = next;
            next = next.next;
            nextIndex++;
            return lastReturned.element;
        }
        public boolean hasPrevious() { return nextIndex != 0; }
        public Object previous() {
            if (nextIndex == 0) throw new NoSuchElementException();
            lastReturned = next = next.previous;
            nextIndex--;
            checkForComodification();
            return lastReturned.element;
        }
        public int nextIndex() { return nextIndex; }
        public int previousIndex() { return nextIndex - 1; }
        public void remove() {
            checkForComodification();
            if (lastReturned == header) throw new IllegalStateException();
            Entry lastNext = lastReturned.next;
            LinkedList.this.remove(lastReturned);
            if (next == lastReturned) next = lastNext;
            else nextIndex--;
            lastReturned = header;
            expectedModCount++;
        }
        public void set(Object o) {
            if (lastReturned == header) throw new IllegalStateException();
            checkForComodification();
            lastReturned.element = o;
        }
        public void add(Object o) {
            checkForComodification();
            lastReturned = header;
            addBefore(o, next);
            nextIndex++;
            expectedModCount++;
        }
        final void checkForComodification() {
            if (modCount != expectedModCount) throw new ConcurrentModificationException();
        }
    }

    private Entry addBefore(Object o, Entry e) {
        Entry n = new Entry(o, e, e.previous);
        n.previous.next = n;
        n.next.previous = n;
        size++;
        modCount++;
        return n;
    }
    private void remove(Entry e) {
        if (e == header) throw new NoSuchElementException();
        e.previous.next = e.next;
        e.next.previous = e.previous;
        size--;
        modCount++;
    }
    public Object clone() {
        LinkedList clone;
        try {
            clone = (LinkedList) super.clone();
        } catch (CloneNotSupportedException e) {
            throw new InternalError();
        }
        clone.header = new Entry(null, null, null);
        clone.header.next = clone.header.previous = clone.header;
        clone.size = 0;
        clone.modCount = 0;
        for (Entry e = header.next; e != header; e = e.next) clone.add(e.element);
        return clone;
    }
    public Object[] toArray() {
        Object[] a = new Object[size];
        int i = 0;
        for (Entry e = header.next; e != header; e = e.next) a[i++] = e.element;
        return a;
    }
    public Object[] toArray(Object[] a) {
        if (a.length < size) a = (Object[]) java.lang.reflect.Array.newInstance(a.getClass().getComponentType(), size);
        int i = 0;
        for (Entry e = header.next; e != header; e = e.next) a[i++] = e.element;
        if (a.length > size) a[size] = null;
        return a;
    }
}
