package com.veltra.core;

/**
 * Copies between arrays of one element type: the ranges are checked first (nothing is copied
 * when one does not fit), and a copy inside one array gives what a copy through a temporary would.
 * Object copies check each element against the destination's element type unless every element
 * fits; an element that does not fit ends the copy with ArrayStoreException, the ones before it
 * copied.
 */
public final class FastCopy {
    private FastCopy() {}
    public static native void copyBytes(byte[] src, int srcPos, byte[] dst, int dstPos, int length);
    public static native void copyBooleans(boolean[] src, int srcPos, boolean[] dst, int dstPos, int length);
    public static native void copyChars(char[] src, int srcPos, char[] dst, int dstPos, int length);
    public static native void copyShorts(short[] src, int srcPos, short[] dst, int dstPos, int length);
    public static native void copyInts(int[] src, int srcPos, int[] dst, int dstPos, int length);
    public static native void copyFloats(float[] src, int srcPos, float[] dst, int dstPos, int length);
    public static native void copyLongs(long[] src, int srcPos, long[] dst, int dstPos, int length);
    public static native void copyDoubles(double[] src, int srcPos, double[] dst, int dstPos, int length);
    public static native void copyObjects(Object[] src, int srcPos, Object[] dst, int dstPos, int length);
}
