package com.veltra.os;

/** The arrays of one element type in the Java heap. */
public class memArrayStat extends memTableStat {
    /** The element type: 2 reference, 4 boolean, 5 char, 6 float, 7 double, 8 byte, 9 short, 10 int, 11 long. */
    public int type;    // 2
}
