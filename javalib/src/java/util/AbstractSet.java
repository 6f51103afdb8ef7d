package java.util;

public abstract class AbstractSet extends AbstractCollection implements Set {
    protected AbstractSet() {}
    public boolean equals(Object o) {
        if (o == this) return true;
        if (!(o instanceof Set)) return false;
        Collection c = (Collection) o;
        if (c.size() != size()) return false;
        try {
            return containsAll(c);
        } catch (ClassCastException e) {
            return false;
        } catch (NullPointerException e) {
            return false;
        }
    }
    public int hashCode() {
        int h = 0;
        for (Iterator i = iterator(); i.hasNext();) {
            Object e = i.next();
            if (e != null) h += e.hashCode();
        }
        return h;
    }
    public boolean removeAll(Collection c) {
        boolean changed = false;
        if (size() > c.size()) {
            for (Iterator i = c.iterator(); i.hasNext();)
                if (remove(i.next())) changed = true;
        } else {
            for (Iterator i = iterator(); i.hasNext();) {
                if (c.contains(i.next())) {
                    i.remove();
                    changed = true;
                }
            }
        }
        return changed;
    }
}
