package java.util;

public abstract class AbstractList extends AbstractCollection implements List {
    protected transient int modCount = 0;

    protected AbstractList() {}
    public boolean add(Object o) {
        add(size(), o);
        return true;
    }
    public abstract Object get(int index);
    public Object set(int index, Object o) { throw new UnsupportedOperationException(); }
    public void add(int index, Object o) { throw new UnsupportedOperationException(); }
    public Object remove(int index) { throw new UnsupportedOperationException(); }
    public int indexOf(Object o) {
        ListIterator i = listIterator();
        while (i.hasNext()) {
            Object e = i.next();
            if (o == null ? e == null : o.equals(e)) return i.previousIndex();
        }
        return -1;
    }
    public int lastIndexOf(Object o) {
        ListIterator i = listIterator(size());
        while (i.hasPrevious()) {
            Object e = i.previous();
            if (o == null ? e == null : o.equals(e)) return i.nextIndex();
        }
        return -1;
    }
    public void clear() { removeRange(0, size()); }
    public boolean addAll(int index, Collection c) {
        boolean changed = false;
        for (Iterator i = c.iterator(); i.hasNext();) {
            add(index++, i.next());
            changed = true;
        }
        return changed;
    }
    public Iterator iterator() { return new Itr(); }
    public ListIterator listIterator() { return listIterator(0); }
    public ListIterator listIterator(int index) {
        if (index < 0 || index > size()) throw new IndexOutOfBoundsException("Index: " + index);
        return new ListItr(index);
    }

    private class Itr implements Iterator {
        int cursor = 0;
        int lastRet = -1;
        int expectedModCount = modCount;

        public boolean hasNext() { return cursor != size(); }
        public Object next() {
            checkForComodification();
            try {
                Object next = get(cursor);
                lastRet = cursor++;
                return next;
            } catch (IndexOutOfBoundsException e) {
                checkForComodification();
                throw new NoSuchElementException();
            }
        }
        public void remove() {
            if (lastRet == -1) throw new IllegalStateException();
            checkForComodification();
            try {
                AbstractList.this.remove(lastRet);
                if (lastRet < cursor) cursor--;
                lastRet = -1;
                expectedModCount = modCount;
            } catch (IndexOutOfBoundsException e) {
                throw new ConcurrentModificationException();
            }
        }
        final void checkForComodification() {
            if (modCount != expectedModCount) throw new ConcurrentModificationException();
        }
    }

    private class ListItr extends Itr implements ListIterator {
        ListItr(int index) { cursor = index; }
        public boolean hasPrevious() { return cursor != 0; }
        public Object previous() {
            checkForComodification();
            try {
                int i = cursor - 1;
                Object previous = get(i);
                lastRet = cursor = i;
                return previous;
            } catch (IndexOutOfBoundsException e) {
                checkForComodification();
                throw new NoSuchElementException();
            }
        }
        public int nextIndex() { return cursor; }
        public int previousIndex() { return cursor - 1; }
        public void set(Object o) {
            if (lastRet == -1) throw new IllegalStateException();
            checkForComodification();
            try {
                AbstractList.this.set(lastRet, o);
                expectedModCount = modCount;
            } catch (IndexOutOfBoundsException e) {
                throw new ConcurrentModificationException();
            }
        }
        public void add(Object o) {
            checkForComodification();
            try {
                AbstractList.this.add(cursor++, o);
                lastRet = -1;
                expectedModCount = modCount;
            } catch (IndexOutOfBoundsException e) {
                throw new ConcurrentModificationException();
            }
        }
    }

    public List subList(int from, int to) {
        return this instanceof RandomAccess ? new RandomAccessSubList(this, from, to)
                                            : new SubList(this, from, to);
    }
    public boolean equals(Object o) {
        if (o == this) return true;
        if (!(o instanceof List)) return false;
        ListIterator a = listIterator(), b = ((List) o).listIterator();
        while (a.hasNext() && b.hasNext()) {
            Object x = a.next(), y = b.next();
            if (!(x == null ? y == null : x.equals(y))) return false;
        }
        return !(a.hasNext() || b.hasNext());
    }
    public int hashCode() {
        int h = 1;
        for (Iterator i = iterator(); i.hasNext();) {
            Object e = i.next();
            h = 31 * h + (e == null ? 0 : e.hashCode());
        }
        return h;
    }
    protected void removeRange(int from, int to) {
        ListIterator it = listIterator(from);
        for (int i = 0, n = to - from; i < n; i++) {
            it.next();
            it.remove();
        }
    }
}

class SubList extends AbstractList {
    private final AbstractList l;
    private final int offset;
    private int size;
    private int expectedModCount;

    SubList(AbstractList list, int from, int to) {
        if (from < 0) throw new IndexOutOfBoundsException("fromIndex = " + from);
        if (to > list.size()) throw new IndexOutOfBoundsException("toIndex = " + to);
        if (from > to) throw new IllegalArgumentException("fromIndex(" + from + ") > toIndex(" + to + ")");
        l = list;
        offset = from;
        size = to - from;
        expectedModCount = l.modCount;
    }
    public Object set(int index, Object o) {
        rangeCheck(index);
        checkForComodification();
        return l.set(index + offset, o);
    }
    public Object get(int index) {
        rangeCheck(index);
        checkForComodification();
        return l.get(index + offset);
    }
    public int size() {
        checkForComodification();
        return size;
    }
    public void add(int index, Object o) {
        if (index < 0 || index > size) throw new IndexOutOfBoundsException();
        checkForComodification();
        l.add(index + offset, o);
        expectedModCount = l.modCount;
        size++;
        modCount++;
    }
    public Object remove(int index) {
        rangeCheck(index);
        checkForComodification();
        Object result = l.remove(index + offset);
        expectedModCount = l.modCount;
        size--;
        modCount++;
        return result;
    }
    protected void removeRange(int from, int to) {
        checkForComodification();
        l.removeRange(from + offset, to + offset);
        expectedModCount = l.modCount;
        size -= to - from;
        modCount++;
    }
    public boolean addAll(Collection c) { return addAll(size, c); }
    public boolean addAll(int index, Collection c) {
        if (index < 0 || index > size) throw new IndexOutOfBoundsException("Index: " + index + ", Size: " + size);
        int n = c.size();
        if (n == 0) return false;
        checkForComodification();
        l.addAll(offset + index, c);
        expectedModCount = l.modCount;
        size += n;
        modCount++;
        return true;
    }
    public Iterator iterator() { return listIterator(); }
    public ListIterator listIterator(final int index) {
        checkForComodification();
        if (index < 0 || index > size) throw new IndexOutOfBoundsException("Index: " + index + ", Size: " + size);
        return new ListIterator() {
            private ListIterator i = l.listIterator(index + offset);
            public boolean hasNext() { return nextIndex() < size; }
            public Object next() {
                if (hasNext()) return i.next();
                throw new NoSuchElementException();
            }
            public boolean hasPrevious() { return previousIndex() >= 0; }
            public Object previous() {
                if (hasPrevious()) return i.previous();
                throw new NoSuchElementException();
            }
            public int nextIndex() { return i.nextIndex() - offset; }
            public int previousIndex() { return i.previousIndex() - offset; }
            public void remove() {
                i.remove();
                expectedModCount = l.modCount;
                size--;
                modCount++;
            }
            public void set(Object o) { i.set(o); }
            public void add(Object o) {
                i.add(o);
                expectedModCount = l.modCount;
                size++;
                modCount++;
            }
        };
    }
    public List subList(int from, int to) { return new SubList(this, from, to); }
    private void rangeCheck(int index) {
        if (index < 0 || index >= size) throw new IndexOutOfBoundsException("Index: " + index + ",Size: " + size);
    }
    private void checkForComodification() {
        if (l.modCount != expectedModCount) throw new ConcurrentModificationException();
    }
}

class RandomAccessSubList extends SubList implements RandomAccess {
    RandomAccessSubList(AbstractList list, int from, int to) { super(list, from, to); }
    public List subList(int from, int to) { return new RandomAccessSubList(this, from, to); }
}
