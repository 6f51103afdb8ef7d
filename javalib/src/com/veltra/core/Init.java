package com.veltra.core;

/** The first Java code: the VM calls main when it has started. */
public final class Init {
    private Init() {}

    public static void main(String[] args) {
        Thread.currentThread().setPriority(Thread.NORM_PRIORITY);
    }
}
