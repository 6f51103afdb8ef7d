package com.veltra.core;

/** The platform's own system properties, handed to java.lang.System at start. */
public final class SysProps {
    private SysProps() {}
    /** 25 pairs: a key at each even index, its value after it. */
    public static native String[] getPlatformStrings();
}
