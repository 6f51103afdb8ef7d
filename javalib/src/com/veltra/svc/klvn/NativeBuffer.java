package com.veltra.svc.klvn;

/**
 * Native memory of the browser suite lent to Java for one call. The buffer is
 * named by a handle, never by its address; the copies reach only the lent
 * bytes and answer false, changing nothing, for a range outside the buffer or
 * the array, or once the loan has ended.
 */
public final class NativeBuffer {
    private final int fHandle; // the first field: the natives read it
    private final int fSize;

    private NativeBuffer(int handle, int size) {
        fHandle = handle;
        fSize = size;
    }

    public static NativeBuffer createInstance(int handle, int size) {
        return new NativeBuffer(handle, size);
    }

    public int handle() {
        return fHandle;
    }

    public int size() {
        return fSize;
    }

    /** Copies length bytes from the buffer at nativeOffset into the array at arrayOffset. */
    public native boolean copyToArray(byte[] array, int arrayOffset, int nativeOffset, int length);

    /** Copies length bytes from the array at arrayOffset into the buffer at nativeOffset. */
    public native boolean copyFromArray(byte[] array, int arrayOffset, int nativeOffset, int length);

    /** Copies length bytes of the array from arrayOffset to the start of the buffer handle. */
    public native boolean storeBytes(int handle, byte[] array, int length, int arrayOffset);

    /** Stores the four address bytes and then the value at the start of the buffer handle. */
    public native boolean storeAddress(int handle, byte[] address, int value);
}
