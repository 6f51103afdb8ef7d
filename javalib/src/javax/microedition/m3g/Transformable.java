package javax.microedition.m3g;

/** An object with a translation, orientation and scale. */
public abstract class Transformable extends Object3D {
    Transformable(int handle) {
        super(handle);
    }

    public native void setTranslation(float tx, float ty, float tz);
    public native void setOrientation(float angle, float ax, float ay, float az);
    public native void setScale(float sx, float sy, float sz);
}
