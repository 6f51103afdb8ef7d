package javax.microedition.m3g;

import java.util.Hashtable;

import com.veltra.grl.Bitmap;

/**
 * A rendering context. Its target is a picture of the handset's graphics (an RGB565 Bitmap,
 * whose pixels are handed to each drawing call) or a mutable RGB or RGBA Image2D.
 */
public class Graphics3D {
    public static final int ANTIALIAS = 2;
    public static final int DITHER = 4;
    public static final int TRUE_COLOR = 8;
    public static final int OVERWRITE = 16;

    private static final String[] PROPERTY_NAMES = {"supportAntialiasing", "supportDithering",
        "supportTrueColor", "supportLocalCameraLighting", "maxLights", "maxViewportDimension",
        "maxTextureDimension", "maxSpriteCropDimension", "numTextureUnits"};
    private static Graphics3D instance;

    int swerveHandle;
    private Object target;
    private short[] pixels;
    private int offset;
    private Camera camera;
    private Transform cameraTransform;
    private Light[] lights = new Light[8];
    private int lightCount;

    static {
        Engine.initClass(Graphics3D.class, 1);
    }

    public Graphics3D() {
        swerveHandle = create();
    }

    public static synchronized Graphics3D getInstance() {
        if (instance == null) instance = new Graphics3D();
        return instance;
    }

    public static Hashtable getProperties() {
        Hashtable h = new Hashtable();
        for (int i = 0; i < PROPERTY_NAMES.length; i++) {
            int v = staticOp(i);
            h.put(PROPERTY_NAMES[i], i < 4 ? (Object) new Boolean(v != 0) : new Integer(v));
        }
        return h;
    }

    public void bindTarget(Object target) {
        bindTarget(target, true, 0);
    }

    public void bindTarget(Object target, boolean depthBuffer, int hints) {
        if (target == null) throw new NullPointerException();
        if (this.target != null) throw new IllegalStateException();
        if (target instanceof Image2D) {
            bindObject((Image2D) target);
        } else if (target instanceof Bitmap) {
            Bitmap b = (Bitmap) target;
            if (b.getFormat() != Bitmap.RGB565 || !(b.getPixels() instanceof short[]))
                throw new IllegalArgumentException();
            short[] p = (short[]) b.getPixels();
            bindPixels(p, b.getOffset(), b.getWidth(), b.getHeight(), b.getScanline(), 0, 0, 0, 0);
            pixels = p;
            offset = b.getOffset();
        } else {
            throw new IllegalArgumentException();
        }
        setMode(depthBuffer, hints);
        this.target = target;
    }

    public Object getTarget() {
        return target;
    }

    public void releaseTarget() {
        if (target instanceof Image2D) bindObject(null);
        target = null;
        pixels = null;
    }

    public void clear(Background background) {
        clearImpl(background, pixels, offset);
    }

    public void render(World world) {
        renderWorldImpl(world, pixels, offset);
    }

    public void render(Node node, Transform transform) {
        renderNodeImpl(node, transform, pixels, offset);
    }

    public void render(VertexBuffer vertices, IndexBuffer triangles, Appearance appearance,
                       Transform transform) {
        render(vertices, triangles, appearance, transform, -1);
    }

    public void render(VertexBuffer vertices, IndexBuffer triangles, Appearance appearance,
                       Transform transform, int scope) {
        renderSubmeshImpl(vertices, triangles, appearance, transform, scope, pixels, offset);
    }

    /** Renders the world into pixels, width × height of them, rows after each other. */
    public void renderWorld(World world, short[] pixels, int width, int height) {
        if (pixels == null) throw new NullPointerException();
        bindPixels(pixels, 0, width, height, width, 0, 0, 0, 0);
        renderWorldImpl(world, pixels, 0);
    }

    public void setCamera(Camera camera, Transform transform) {
        setCameraImpl(camera, transform);
        this.camera = camera;
        this.cameraTransform = transform == null ? null : new Transform(transform);
    }

    public Camera getCamera(Transform transform) {
        if (transform != null) {
            if (cameraTransform != null) transform.set(cameraTransform);
            else transform.setIdentity();
        }
        return camera;
    }

    public int addLight(Light light, Transform transform) {
        int index = addLightImpl(light, transform);
        if (index >= lights.length) {
            Light[] grown = new Light[lights.length * 2];
            System.arraycopy(lights, 0, grown, 0, lights.length);
            lights = grown;
        }
        lights[index] = light;
        lightCount = index + 1;
        return index;
    }

    public void setLight(int index, Light light, Transform transform) {
        setLightImpl(index, light, transform);
        lights[index] = light;
    }

    public void resetLights() {
        resetLightsImpl();
        for (int i = 0; i < lightCount; i++) lights[i] = null;
        lightCount = 0;
    }

    public int getLightCount() {
        return lightCount;
    }

    public Light getLight(int index, Transform transform) {
        if (index < 0 || index >= lightCount) throw new IndexOutOfBoundsException();
        return lights[index];
    }

    private static native int create();
    private static native int staticOp(int property);
    /** Checks and records a target of width × height pixels, rows stride apart, from offset. */
    public native void bindPixels(short[] pixels, int offset, int width, int height, int stride,
                                  int a, int b, int c, int d);
    private native void bindObject(Image2D image);
    private native void setMode(boolean depthBuffer, int hints);
    public native void setViewport(int x, int y, int width, int height);
    public native void setDepthRange(float near, float far);
    private native void clearImpl(Background background, short[] pixels, int offset);
    private native void renderWorldImpl(World world, short[] pixels, int offset);
    private native void renderNodeImpl(Node node, Transform transform, short[] pixels, int offset);
    private native void renderSubmeshImpl(VertexBuffer vertices, IndexBuffer triangles,
                                          Appearance appearance, Transform transform, int scope,
                                          short[] pixels, int offset);
    private native void setCameraImpl(Camera camera, Transform transform);
    private native int addLightImpl(Light light, Transform transform);
    private native void setLightImpl(int index, Light light, Transform transform);
    private native void resetLightsImpl();
    protected native void finalize();
}
