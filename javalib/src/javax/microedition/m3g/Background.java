package javax.microedition.m3g;

/** How the target is cleared before a world is rendered. */
public class Background extends Object3D {
    Background(int handle) {
        super(handle);
    }
}
