package com.veltra.core;

/**
 * Named values of six bytes kept in the flash's NV page, which survives formatting of the file
 * systems. A key has at most 14 characters and its UTF-8 text at most 13 bytes; a longer one is
 * refused with IllegalArgumentException. Setting the value a key already holds writes nothing.
 */
public final class NvStore {
    public static final int MAX_NAME_LENGTH = 14;
    public static final int VALUE_LENGTH = 6;

    private NvStore() {}
    public static native void set(String key, byte[] value);
    /** The six bytes of the key, or null when it was never set. */
    public static native byte[] get(String key);
}
