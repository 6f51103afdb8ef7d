package javax.microedition.m3g;

/** Every scene object: its engine object's handle, user ID, animation and object graph. */
public abstract class Object3D {
    int swerveHandle;

    static {
        Engine.initClass(Object3D.class, 0);
    }

    Object3D(int handle) {
        swerveHandle = handle;
        Engine.register(this);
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

    public void addAnimationTrack(AnimationTrack track) {
        addAnimationTrackImpl(track);
        Engine.keep(track);
    }

    public void removeAnimationTrack(AnimationTrack track) {
        removeAnimationTrackImpl(track);
    }

    public AnimationTrack getAnimationTrack(int index) {
        return (AnimationTrack) Engine.peer(getAnimationTrackImpl(index));
    }

    public native int getAnimationTrackCount();

    /** The first object with the user ID among this one and what it refers to, or null. */
    public Object3D find(int userID) {
        return Engine.peer(findImpl(userID));
    }

    /** The number of objects this one refers to, and those objects into refs when given. */
    public int getReferences(Object3D[] refs) {
        int n = getReferencesImpl(null);
        if (refs == null) return n;
        if (refs.length < n) throw new IllegalArgumentException();
        int[] handles = new int[n];
        n = getReferencesImpl(handles);
        for (int i = 0; i < n && i < handles.length; i++) refs[i] = Engine.peer(handles[i]);
        return n;
    }

    /** A copy of this object that refers to the same objects; a node's descendants are copied. */
    public Object3D duplicate() {
        return Engine.peer(duplicateImpl());
    }

    private native int getUserIDImpl();
    private native void setUserIDImpl(int id);
    private native int animateImpl(int time);
    private native void addAnimationTrackImpl(AnimationTrack track);
    private native void removeAnimationTrackImpl(AnimationTrack track);
    private native int getAnimationTrackImpl(int index);
    private native int findImpl(int userID);
    private native int getReferencesImpl(int[] handles);
    private native int duplicateImpl();
    /** Drops every animation track of the object. */
    native void op1();
    /** The engine's reference count (0), class code (1) or number of references (2). */
    native int op2(int what);
    /** An image's colour (0, RGB565 little-endian) or alpha (1) plane into out. */
    native int op3(int plane, byte[] out);
    protected native void finalize();
}
