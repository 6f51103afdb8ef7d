package com.veltra.grl;

/** The renderers of 32-bit targets: colours are kept as given. */
public abstract class Renderer8888 extends Renderer {
    protected Renderer8888(Bitmap target) { super(target); }

    void refreshBase() { refreshBase32(); }

    private native void refreshBase32();
}
