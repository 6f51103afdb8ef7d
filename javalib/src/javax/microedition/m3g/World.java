package javax.microedition.m3g;

/** The top of a scene: its nodes, active camera and background. */
public class World extends Group {
    World(int handle) {
        super(handle);
    }

    public World() {
        this(create());
    }

    public void setActiveCamera(Camera camera) {
        setActiveCameraImpl(camera);
        Engine.keep(camera);
    }

    public Camera getActiveCamera() {
        return (Camera) Engine.peer(getActiveCameraImpl());
    }

    public void setBackground(Background background) {
        setBackgroundImpl(background);
        Engine.keep(background);
    }

    public Background getBackground() {
        return (Background) Engine.peer(getBackgroundImpl());
    }

    private static native int create();
    private native void setBackgroundImpl(Background background);
    private native int getBackgroundImpl();
    private native void setActiveCameraImpl(Camera camera);
    private native int getActiveCameraImpl();
}
