import java.io.IOException;

import javax.microedition.m3g.Appearance;
import javax.microedition.m3g.Background;
import javax.microedition.m3g.Camera;
import javax.microedition.m3g.CompositingMode;
import javax.microedition.m3g.Fog;
import javax.microedition.m3g.Graphics3D;
import javax.microedition.m3g.Image2D;
import javax.microedition.m3g.Loader;
import javax.microedition.m3g.Mesh;
import javax.microedition.m3g.Object3D;
import javax.microedition.m3g.PolygonMode;
import javax.microedition.m3g.Transform;
import javax.microedition.m3g.TriangleStripArray;
import javax.microedition.m3g.VertexArray;
import javax.microedition.m3g.VertexBuffer;
import javax.microedition.m3g.World;

/**
 * The 3D classes from Java: a scene file (in hexadecimal, the fourth argument) rendered into a short[] (printed as
 * hex rows), a damaged file, arrays with offsets and counts outside them, ARGB pixels and a
 * matrix round trip. Each check prints one line.
 */
public class M3gJavaCheck {
    static byte[] hex(String text) {
        byte[] out = new byte[text.length() / 2];
        for (int i = 0; i < out.length; i++)
            out[i] = (byte) Integer.parseInt(text.substring(2 * i, 2 * i + 2), 16);
        return out;
    }

    static Object call(Object o, String name, Class[] types, Object[] values) throws Exception {
        java.lang.reflect.Method m = o.getClass().getDeclaredMethod(name, types);
        m.setAccessible(true);
        return m.invoke(o, values);
    }

    static String thrown(Runnable r) {
        try {
            r.run();
            return "none";
        } catch (Throwable t) {
            return t.getClass().getName() + (t.getMessage() == null ? "" : ":" + t.getMessage());
        }
    }

    static void printRows(String tag, short[] pixels, int w, int h) {
        StringBuffer row = new StringBuffer();
        for (int y = 0; y < h; y++) {
            row.setLength(0);
            row.append(tag);
            for (int x = 0; x < w; x++) {
                String hex = Integer.toHexString(pixels[y * w + x] & 0xFFFF);
                for (int k = hex.length(); k < 4; k++) row.append('0');
                row.append(hex);
            }
            System.out.println(row);
        }
    }

    /** A quad before a camera, made through the classes instead of a file. */
    static World built(float aspect) {
        World w = new World();
        Camera cam = new Camera();
        cam.setPerspective(60, aspect, 1, 100);
        w.addChild(cam);
        w.setActiveCamera(cam);
        Background bg = new Background();
        bg.setColor(0xFF204060);
        w.setBackground(bg);
        VertexArray pa = new VertexArray(4, 3, 2);
        pa.set(0, 4, new short[] {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0});
        VertexBuffer vb = new VertexBuffer();
        // Five bias values: only the first three reach the engine.
        vb.setPositions(pa, 1f, new float[] {0, 0, 0, 9, 9});
        vb.setDefaultColor(0xFF30D0A0);
        Mesh m = new Mesh(vb, new TriangleStripArray(new int[] {0, 1, 2, 3}, new int[] {4}),
                          new Appearance());
        m.setTranslation(0.3f, 0.2f, -4f);
        m.setScale(0.7f, 0.7f, 1f);
        w.addChild(m);
        // A second quad behind, tilted, half transparent, in exponential fog, both sides drawn.
        VertexBuffer vb2 = new VertexBuffer();
        vb2.setPositions(pa, 1f, null);
        vb2.setDefaultColor(0x80FF4020);
        Appearance app = new Appearance();
        Fog fog = new Fog();
        fog.setMode(Fog.EXPONENTIAL);
        fog.setDensity(0.18f);
        fog.setColor(0x8090A0);
        app.setFog(fog);
        CompositingMode cm = new CompositingMode();
        cm.setBlending(CompositingMode.ALPHA);
        app.setCompositingMode(cm);
        PolygonMode pm = new PolygonMode();
        pm.setCulling(PolygonMode.CULL_NONE);
        app.setPolygonMode(pm);
        Mesh m2 = new Mesh(vb2, new TriangleStripArray(0, new int[] {4}), app);
        m2.setTranslation(-0.4f, -0.3f, -6f);
        m2.setOrientation(-60f, 1f, 0f, 0f);
        m2.setScale(1.5f, 2f, 1f);
        w.addChild(m2);
        float[] sb = new float[4];
        VertexArray back = vb.getPositions(sb);
        System.out.println("positions " + (back == pa) + " " + sb[0] + " " + sb[1] + " " + sb[2]
                           + " " + sb[3]);
        return w;
    }

    public static void main(String[] args) throws Exception {
        int w = Integer.parseInt(args[0]), h = Integer.parseInt(args[1]);
        Object3D[] roots = Loader.load(hex(args[3]), 0);
        World world = null;
        for (int i = 0; i < roots.length; i++)
            if (roots[i] instanceof World) world = (World) roots[i];
        System.out.println("roots " + roots.length + " world " + (world != null));
        world.animate(Integer.parseInt(args[2]));
        Graphics3D g = new Graphics3D();
        short[] pixels = new short[w * h];
        g.renderWorld(world, pixels, w, h);
        printRows("row ", pixels, w, h);
        short[] second = new short[w * h];
        g.renderWorld(built((float) w / h), second, w, h);
        printRows("built ", second, w, h);

        // By name from a file, and the loader's own account of what it took.
        java.io.FileOutputStream out = new java.io.FileOutputStream(args[4]);
        out.write(hex(args[3]));
        out.close();
        Object3D[] byName = Loader.load("file:" + args[4]);
        System.out.println("by name " + byName.length + " " + (byName[0] instanceof World));
        java.lang.reflect.Constructor make = Loader.class.getDeclaredConstructor(new Class[0]);
        make.setAccessible(true);
        Loader l = (Loader) make.newInstance(new Object[0]);
        byte[] file = hex(args[3]);
        call(l, "feedBytes", new Class[] {byte[].class, int.class, int.class},
             new Object[] {file, new Integer(0), new Integer(file.length)});
        Object taken = call(l, "query2", new Class[0], new Object[0]);
        Object roots1 = call(l, "op1", new Class[] {boolean.class}, new Object[] {Boolean.TRUE});
        System.out.println("loader took " + taken + " roots " + roots1 + " objects "
                           + call(l, "op2", new Class[0], new Object[0]) + " refused "
                           + call(l, "query1", new Class[0], new Object[0]));
        Loader refusing = (Loader) make.newInstance(new Object[0]);
        String fed;
        try {
            call(refusing, "feedBytes", new Class[] {byte[].class, int.class, int.class},
                 new Object[] {new byte[] {1, 2, 3}, new Integer(0), new Integer(3)});
            fed = "none";
        } catch (java.lang.reflect.InvocationTargetException e) {
            fed = e.getTargetException().getClass().getName();
        }
        System.out.println("not a scene file " + fed + " refused "
                           + call(refusing, "query1", new Class[0], new Object[0]));

        byte[] damaged = hex(args[3]);
        damaged[40] ^= 1;
        try {
            Loader.load(damaged, 0);
            System.out.println("damaged none");
        } catch (IOException e) {
            System.out.println("damaged " + e.getClass().getName() + ":" + e.getMessage());
        }

        final VertexArray va = new VertexArray(4, 3, 2);
        System.out.println("set in range " + thrown(new Runnable() {
            public void run() { va.set(1, 3, new short[9]); }
        }));
        System.out.println("set past the array " + thrown(new Runnable() {
            public void run() { va.set(0, 4, new short[11]); }
        }));
        System.out.println("set past the vertices " + thrown(new Runnable() {
            public void run() { va.set(2, 3, new short[9]); }
        }));
        System.out.println("set null " + thrown(new Runnable() {
            public void run() { va.set(0, 1, (short[]) null); }
        }));
        System.out.println("bind past the array " + thrown(new Runnable() {
            public void run() { new Graphics3D().bindPixels(new short[100], 0, 10, 10, 11, 0, 0, 0, 0); }
        }));

        final Image2D img = new Image2D(Image2D.RGB, 4, 4);
        System.out.println("argb in range " + thrown(new Runnable() {
            public void run() { img.setARGB(new int[] {0xff336699}, 3, 3, 1, 1, false); }
        }));
        System.out.println("argb outside " + thrown(new Runnable() {
            public void run() { img.setARGB(new int[4], 3, 3, 2, 2, false); }
        }));
        System.out.println("argb short array " + thrown(new Runnable() {
            public void run() { img.setARGB(new int[3], 0, 0, 2, 2, false); }
        }));

        Transform t = new Transform();
        float[] m = new float[16];
        for (int i = 0; i < 16; i++) m[i] = i * 1.5f;
        t.set(m);
        float[] back = new float[20];
        t.get(back);
        boolean same = true;
        for (int i = 0; i < 16; i++) same &= back[i] == m[i];
        System.out.println("matrix round trip " + same + " " + back[15] + " " + back[16]);
        System.out.println("matrix short " + thrown(new Runnable() {
            public void run() { new Transform().get(new float[15]); }
        }));
        System.out.println("user id " + thrown(new Runnable() {
            public void run() { va.setUserID(77); if (va.getUserID() != 77) throw new RuntimeException("lost"); }
        }));
    }
}
