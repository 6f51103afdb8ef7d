package javax.microedition.m3g;

/** Maps world time to sequence time, with a weight and an active interval. */
public class AnimationController extends Object3D {
    AnimationController(int handle) {
        super(handle);
    }

    public AnimationController() {
        this(create());
    }

    private static native int create();
    public native void setActiveInterval(int start, int end);
    public native int getActiveIntervalStart();
    public native int getActiveIntervalEnd();
    public native void setSpeed(float speed, int worldTime);
    public native float getSpeed();
    public native void setPosition(float sequenceTime, int worldTime);
    public native float getPosition(int worldTime);
    public native int getRefWorldTime();
    public native void setWeight(float weight);
    public native float getWeight();
}
