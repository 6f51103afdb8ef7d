package java.util;

public abstract class AbstractSequentialList extends AbstractList {
    protected AbstractSequentialList() {}
    public Object get(int index) {
        try {
            return listIterator(index).next();
        } catch (NoSuchElementException e) {
            throw new IndexOutOfBoundsException("Index: " + index);
        }
    }
    public Object set(int index, Object o) {
        try {
            ListIterator i = listIterator(index);
            Object old = i.next();
            i.set(o);
            return old;
        } catch (NoSuchElementException e) {
            throw new IndexOutOfBoundsException("Index: " + index);
        }
    }
    public void add(int index, Object o) { listIterator(index).add(o); }
    public Object remove(int index) {
        try {
            ListIterator i = listIterator(index);
            Object old = i.next();
            i.remove();
            return old;
        } catch (NoSuchElementException e) {
            throw new IndexOutOfBoundsException("Index: " + index);
        }
    }
    public boolean addAll(int index, Collection c) {
        boolean changed = false;
        ListIterator i = listIterator(index);
        for (Iterator e = c.iterator(); e.hasNext();) {
            i.add(e.next());
            changed = true;
        }
        return changed;
    }
    public Iterator iterator() { return listIterator(); }
    public abstract ListIterator listIterator(int index);
}
