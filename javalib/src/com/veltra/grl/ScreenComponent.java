package com.veltra.grl;

/**
 * A rectangle of a drawing surface that native producers (the camera viewfinder, the video
 * output) draw into, laid out word by word as the graphics library's screen component record:
 * parent, size, the three shown words, the hidden word, a lock, the origin on the surface, the
 * surface, the producer drawing into it, a changed flag and the top-level component.
 */
public class ScreenComponent {
    ScreenComponent parent;   // 0
    int width, height;        // 1, 2
    int mapped, visible, showing; // 3-5: all non-zero while shown
    int hidden;               // 6: non-zero once released
    int lock;                 // 7
    int originX, originY;     // 8, 9
    Bitmap surface;           // 10
    int owner;                // 11
    int changed;              // 12
    ScreenComponent top;      // 13

    /**
     * A shown top-level component over a rectangle of the renderer's target, which becomes the
     * surface's first renderer (the one producers draw with).
     */
    public ScreenComponent(Renderer renderer, int x, int y, int width, int height) {
        this.surface = renderer.target;
        if (surface.renderers == null || surface.renderers.length == 0
            || surface.renderers[0] != renderer)
            surface.renderers = new Object[] {renderer};
        this.originX = x;
        this.originY = y;
        this.width = width;
        this.height = height;
        this.top = this;
        setShown(true);
    }

    /** A shown child of the parent, at (x, y) of the parent's surface. */
    public ScreenComponent(ScreenComponent parent, int x, int y, int width, int height) {
        this.surface = parent.surface;
        this.originX = x;
        this.originY = y;
        this.width = width;
        this.height = height;
        this.parent = parent;
        this.top = parent.top;
        setShown(true);
    }

    public void setShown(boolean on) {
        mapped = visible = showing = on ? 1 : 0;
        changed = 1;
    }

    /** The component is given up: producers stop drawing into it. */
    public void release() { hidden = 1; }

    public Bitmap getSurface() { return surface; }
    public int getWidth() { return width; }
    public int getHeight() { return height; }
    public int getOriginX() { return originX; }
    public int getOriginY() { return originY; }
}
