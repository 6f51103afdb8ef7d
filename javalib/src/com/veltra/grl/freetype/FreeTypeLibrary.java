package com.veltra.grl.freetype;

/**
 * The system's FreeType library. Making one makes it the library every face opens with.
 */
public class FreeTypeLibrary {
    int handle; // 0: the native library
    int spare;  // 1
    int lock;   // 2: the address of the FreeType lock

    public FreeTypeLibrary() {
        init();
    }

    private native void init();

    protected native void finalize();
}
