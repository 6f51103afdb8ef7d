package java.util;

public abstract class AbstractCollection implements Collection {
    protected AbstractCollection() {}
    public abstract Iterator iterator();
    public abstract int size();
    public boolean isEmpty() { return size() == 0; }
    public boolean contains(Object o) {
        for (Iterator i = iterator(); i.hasNext();) {
            Object e = i.next();
            if (o == null ? e == null : o.equals(e)) return true;
        }
        return false;
    }
    public Object[] toArray() {
        Object[] a = new Object[size()];
        Iterator it = iterator();
        for (int i = 0; i < a.length; i++) a[i] = it.next();
        return a;
    }
    public Object[] toArray(Object[] a) {
        int n = size();
        if (a.length < n) a = (Object[]) java.lang.reflect.Array.newInstance(a.getClass().getComponentType(), n);
        Iterator it = iterator();
        for (int i = 0; i < n; i++) a[i] = it.next();
        if (a.length > n) a[n] = null;
        return a;
    }
    public boolean add(Object o) { throw new UnsupportedOperationException(); }
    public boolean remove(Object o) {
        for (Iterator i = iterator(); i.hasNext();) {
            Object e = i.next();
            if (o == null ? e == null : o.equals(e)) {
                i.remove();
                return true;
            }
        }
        return false;
    }
    public boolean containsAll(Collection c) {
        for (Iterator i = c.iterator(); i.hasNext();)
            if (!contains(i.next())) return false;
        return true;
    }
    public boolean addAll(Collection c) {
        boolean changed = false;
        for (Iterator i = c.iterator(); i.hasNext();)
            if (add(i.next())) changed = true;
        return changed;
    }
    public boolean removeAll(Collection c) {
        boolean changed = false;
        for (Iterator i = iterator(); i.hasNext();) {
            if (c.contains(i.next())) {
                i.remove();
                changed = true;
            }
        }
        return changed;
    }
    public boolean retainAll(Collection c) {
        boolean changed = false;
        for (Iterator i = iterator(); i.hasNext();) {
            if (!c.contains(i.next())) {
                i.remove();
                changed = true;
            }
        }
        return changed;
    }
    public void clear() {
        for (Iterator i = iterator(); i.hasNext();) {
            i.next();
            i.remove();
        }
    }
    public String toString() {
        StringBuffer b = new StringBuffer("[");
        Iterator i = iterator();
        boolean more = i.hasNext();
        while (more) {
            Object e = i.next();
            b.append(e == this ? "(this Collection)" : String.valueOf(e));
            more = i.hasNext();
            if (more) b.append(", ");
        }
        return b.append(']').toString();
    }
}
