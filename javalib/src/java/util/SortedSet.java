package java.util;

public interface SortedSet extends Set {
    Comparator comparator();
    SortedSet subSet(Object from, Object to);
    SortedSet headSet(Object to);
    SortedSet tailSet(Object from);
    Object first();
    Object last();
}
