package com.veltra.grl.freetype;

/**
 * A font file of the flash file system opened as a face of the library.
 */
public class FreeTypeFace {
    FreeTypeLibrary library; // 0
    int handle;              // 1: the native face, 0 after finalisation
    String path;             // 2
    int lock;                // 3: the address of the FreeType lock

    public FreeTypeFace(FreeTypeLibrary library, String path) {
        this.library = library;
        this.path = path;
        init(library, path);
    }

    private native void init(FreeTypeLibrary library, String path);

    protected native void finalize();

    /** The number of bitmap strikes of the face. */
    public native int getBitmapSizeCount();

    /** The point size of bitmap strike i, 0 outside the strikes. */
    public native int getBitmapSize(int i);
}
