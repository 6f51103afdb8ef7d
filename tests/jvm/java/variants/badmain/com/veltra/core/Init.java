package com.veltra.core;

/** An Init whose main takes one String instead of a String array. */
public final class Init {
    public static void main(String arg) {}
}
