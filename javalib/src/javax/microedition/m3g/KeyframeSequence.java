package javax.microedition.m3g;

/** Values of some components at keyframe times, interpolated between them. */
public class KeyframeSequence extends Object3D {
    public static final int LINEAR = 176;
    public static final int SLERP = 177;
    public static final int SPLINE = 178;
    public static final int SQUAD = 179;
    public static final int STEP = 180;
    public static final int CONSTANT = 192;
    public static final int LOOP = 193;

    KeyframeSequence(int handle) {
        super(handle);
    }

    public KeyframeSequence(int numKeyframes, int numComponents, int interpolation) {
        this(create(numKeyframes, numComponents, interpolation));
    }

    private static native int create(int keyframes, int components, int interpolation);
    public native int getComponentCount();
    public native int getKeyframeCount();
    public native void setDuration(int duration);
    public native void setRepeatMode(int mode);
    public native void setKeyframe(int index, int time, float[] value);
    public native void setValidRange(int first, int last);
}
