package javax.microedition.m3g;

/** Every scene object: its engine object's handle, user ID and animation. */
public class Object3D {
    int swerveHandle;

    static {
        Engine.initClass(Object3D.class, 0);
    }

    Object3D(int handle) {
        swerveHandle = handle;
    }

    public int getUserID() {
        return getUserIDImpl();
    }

    public void setUserID(int id) {
        setUserIDImpl(id);
    }

    public final int animate(int time) {
        return animateImpl(time);
    }

    private native int getUserIDImpl();
    private native void setUserIDImpl(int id);
    private native int animateImpl(int time);
    protected native void finalize();
}
