package com.veltra.grl;

/** The renderers of RGB565 targets: colours are kept as RGB565 pixels beside their alpha. */
public abstract class Renderer565 extends Renderer {
    protected Renderer565(Bitmap target) { super(target); }

    void refreshBase() { refreshBase16(); }
    public void setColor(int argb) { setColor16(argb); }
    public int getColor() { return getColor16(); }
    public void setBackground(int argb) { setBackground16(argb); }
    public int getBackground() { return getBackground16(); }

    private native void refreshBase16();
    private native void setColor16(int argb);
    private native int getColor16();
    private native void setBackground16(int argb);
    private native int getBackground16();
}
