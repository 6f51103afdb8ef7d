package com.veltra.core;

import java.util.Comparator;

/**
 * The order of names in the handset's lists: case-blind, with the Latin-1 characters (once
 * lowered) after every other character below U+FF00.
 */
public final class TextOrder implements Comparator {
    public native int compare(String s1, String s2);

    public int compare(Object o1, Object o2) {
        return compare((String) o1, (String) o2);
    }
}
