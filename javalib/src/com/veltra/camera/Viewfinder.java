package com.veltra.camera;

import com.veltra.grl.ScreenComponent;

/**
 * The camera's live picture drawn into a screen component: each frame the camera delivers is
 * rotated as the sensor is mounted, centred in the component (or placed at the camera's
 * viewfinder rectangle) and pushed to the display.
 */
public class Viewfinder {
    Camera camera;              // 0
    int unused1;
    int positionedByRectangle;  // 2
    ScreenComponent component;  // 3

    public Viewfinder(Camera camera, ScreenComponent component) {
        this.camera = camera;
        this.component = component;
    }

    /** Whether frames are placed at the camera's viewfinder rectangle rather than centred. */
    public void setPositionedByRectangle(boolean on) { positionedByRectangle = on ? 1 : 0; }

    /** Frames reach the component from now on; whether the camera streams. */
    public native boolean attach();
    public native void detach();
    public native boolean clearComponent();
    public native void chooseFormat();
}
