package com.veltra.os;

/** The instances of one loaded class in the Java heap. */
public class memObjectStat extends memTableStat {
    public Class clazz; // 2
}
