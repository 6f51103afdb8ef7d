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

    private static native int create();
    private native void setActiveCameraImpl(Camera camera);
    private native int getActiveCameraImpl();
}
