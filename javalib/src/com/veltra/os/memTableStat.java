package com.veltra.os;

/**
 * One row of the Java heap's statistics (the VM fills the rows by word position): how many
 * objects, and their size.
 */
public class memTableStat {
    /** Instances of a class, or arrays of an element type. */
    public int count;   // 0
    /** Bytes of the instances, or the total length of the arrays. */
    public int size;    // 1
}
