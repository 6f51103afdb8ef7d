package javax.microedition.m3g;

/** The engine behind the 3D classes: start-up, class registration and the peer table. */
final class Engine {
    /** Java objects whose engine objects the engine refers to, so they are kept. */
    static Object3D[] XOT = new Object3D[16];
    static int XOTlength;
    static boolean cleanPeerTable;

    static {
        initEngine();
    }

    private Engine() {
    }

    static native void initEngine();
    static native int property1();
    static native int property2();
    static native int property3();
    static native int property4();
    static native int property5();
    static native void releaseHandle(int handle);
    static native int objectType(int handle, int unused);
    static native int zero(int unused);
    static native int initClass(Class c, int slot);

    /** Keeps the peer while its engine object may be handed out again. */
    static void keep(Object3D peer) {
        synchronized (XOT) {
            if (XOTlength == XOT.length) {
                Object3D[] grown = new Object3D[XOT.length * 2];
                System.arraycopy(XOT, 0, grown, 0, XOTlength);
                XOT = grown;
            }
            XOT[XOTlength++] = peer;
        }
    }

    /** The Java object for an engine handle that carries a reference for the caller. */
    static Object3D peer(int handle) {
        if (handle == 0) return null;
        synchronized (XOT) {
            for (int i = 0; i < XOTlength; i++) {
                if (XOT[i] != null && XOT[i].swerveHandle == handle) {
                    releaseHandle(handle); // the peer holds one already
                    return XOT[i];
                }
            }
        }
        Object3D o;
        switch (objectType(handle, 0)) {
        case 5: o = new Camera(handle); break;
        case 9: o = new Group(handle); break;
        case 10: o = new Image2D(handle); break;
        case 20: o = new VertexArray(handle); break;
        case 21: o = new VertexBuffer(handle); break;
        case 22: o = new World(handle); break;
        default: o = new Object3D(handle); break;
        }
        keep(o);
        return o;
    }
}
