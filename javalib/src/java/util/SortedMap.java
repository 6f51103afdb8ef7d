package java.util;

public interface SortedMap extends Map {
    Comparator comparator();
    SortedMap subMap(Object from, Object to);
    SortedMap headMap(Object to);
    SortedMap tailMap(Object from);
    Object firstKey();
    Object lastKey();
}
