package java.util;

/** A one-pass walk over elements. */
public interface Enumeration {
    boolean hasMoreElements();
    Object nextElement();
}
