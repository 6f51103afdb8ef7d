import java.lang.reflect.Method;

import javax.microedition.m3g.AnimationController;
import javax.microedition.m3g.AnimationTrack;
import javax.microedition.m3g.Appearance;
import javax.microedition.m3g.Background;
import javax.microedition.m3g.Camera;
import javax.microedition.m3g.Graphics3D;
import javax.microedition.m3g.Group;
import javax.microedition.m3g.Image2D;
import javax.microedition.m3g.IndexBuffer;
import javax.microedition.m3g.KeyframeSequence;
import javax.microedition.m3g.Light;
import javax.microedition.m3g.Material;
import javax.microedition.m3g.Mesh;
import javax.microedition.m3g.MorphingMesh;
import javax.microedition.m3g.Object3D;
import javax.microedition.m3g.RayIntersection;
import javax.microedition.m3g.Transform;
import javax.microedition.m3g.TriangleStripArray;
import javax.microedition.m3g.VertexArray;
import javax.microedition.m3g.VertexBuffer;
import javax.microedition.m3g.World;

import com.veltra.grl.Bitmap;

/**
 * Immediate-mode rendering into the handset's graphics and into an image, picking, animation
 * built from Java, transform arithmetic and images made from bytes. Prints its raw results one
 * line each (pixels as hex rows, numbers in full); the checking script computes what they must
 * be. Arguments: width and height of the target.
 */
public class M3gImmediateCheck {
    static int W, H;
    static final int OFFSET = 5, EXTRA = 3; // the bitmap's first pixel and extra row length

    static String floats(float[] v) {
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < v.length; i++) b.append(i == 0 ? "" : " ").append(v[i]);
        return b.toString();
    }

    static void rows(String tag, short[] p, int offset, int stride) {
        StringBuffer row = new StringBuffer();
        for (int y = 0; y < H; y++) {
            row.setLength(0);
            row.append(tag);
            for (int x = 0; x < W; x++) {
                String hex = Integer.toHexString(p[offset + y * stride + x] & 0xFFFF);
                for (int k = hex.length(); k < 4; k++) row.append('0');
                row.append(hex);
            }
            System.out.println(row);
        }
    }

    static VertexArray quadPositions(float z) {
        VertexArray pa = new VertexArray(4, 3, 2);
        pa.set(0, 4, new short[] {-1, -1, (short) z, 1, -1, (short) z, -1, 1, (short) z, 1, 1,
                                  (short) z});
        return pa;
    }

    static VertexBuffer litQuad() {
        VertexBuffer vb = new VertexBuffer();
        vb.setPositions(quadPositions(0), 1f, null);
        VertexArray n = new VertexArray(4, 3, 1);
        n.set(0, 4, new byte[] {0, 0, 127, 0, 0, 127, 0, 0, 127, 0, 0, 127});
        vb.setNormals(n);
        return vb;
    }

    /** Camera, two lights, a lit mesh through render(Node) and a plain quad through submesh. */
    static void drawScene(Graphics3D g, Camera cam) {
        Background bg = new Background();
        bg.setColor(0xFF204060);
        g.clear(bg);
        Transform camT = new Transform();
        camT.postTranslate(0.25f, 0.5f, 2f);
        g.setCamera(cam, camT);
        g.resetLights();
        Light ambient = new Light();
        ambient.setMode(Light.AMBIENT);
        ambient.setColor(0x808080);
        g.addLight(ambient, null);
        Light sun = new Light();
        sun.setColor(0xFFE0C0);
        sun.setIntensity(0.9f);
        Transform sunT = new Transform();
        sunT.postRotate(-30, 1, 1, 0);
        g.addLight(sun, sunT);
        Appearance lit = new Appearance();
        Material mat = new Material();
        mat.setColor(Material.DIFFUSE, 0xFFC08040);
        mat.setColor(Material.AMBIENT, 0x406080);
        lit.setMaterial(mat);
        Mesh m = new Mesh(litQuad(), new TriangleStripArray(new int[] {0, 1, 2, 3}, new int[] {4}),
                          lit);
        Transform mt = new Transform();
        mt.postTranslate(-0.6f, 0f, -5f);
        mt.postRotate(25, 0, 1, 0);
        g.render(m, mt);
        VertexBuffer plain = new VertexBuffer();
        plain.setPositions(quadPositions(0), 0.5f, new float[] {0, 0, 0});
        plain.setDefaultColor(0xFF30D0A0);
        Transform pt = new Transform();
        pt.postTranslate(0.9f, -0.3f, -4f);
        g.render(plain, new TriangleStripArray(0, new int[] {4}), new Appearance(), pt);
    }

    static void render() throws Exception {
        Camera cam = new Camera();
        cam.setPerspective(60, (float) W / H, 1, 100);
        Graphics3D g = new Graphics3D();
        short[] pixels = new short[OFFSET + (W + EXTRA) * H];
        Bitmap bitmap = new Bitmap(Bitmap.RGB565, W, H, W + EXTRA, pixels);
        bitmap.setOffset(OFFSET);
        g.bindTarget(bitmap);
        drawScene(g, cam);
        g.releaseTarget();
        rows("bitmap ", pixels, OFFSET, W + EXTRA);
        System.out.println("outside the bitmap " + (pixels[0] == 0 && pixels[OFFSET + W] == 0));

        Image2D image = new Image2D(Image2D.RGB, W, H);
        g.bindTarget(image, true, 0);
        drawScene(g, cam);
        g.releaseTarget();
        rows("image ", plane(image), 0, W);

        // A morphing quad: the target is the base moved right by 1, at weight 0.5. A target's
        // own scale and bias are not used (the base's are), so this one's would move nothing.
        VertexBuffer base = new VertexBuffer();
        base.setPositions(quadPositions(0), 1f, null);
        base.setDefaultColor(0xFFF0F040);
        VertexArray right = new VertexArray(4, 3, 2);
        right.set(0, 4, new short[] {0, -1, 0, 2, -1, 0, 0, 1, 0, 2, 1, 0});
        VertexBuffer moved = new VertexBuffer();
        moved.setPositions(right, 1f, new float[] {5, 5, 0});
        MorphingMesh mm = new MorphingMesh(base, new VertexBuffer[] {moved},
                                           new TriangleStripArray(0, new int[] {4}), new Appearance());
        mm.setWeights(new float[] {0.5f});
        float[] wts = new float[1];
        mm.getWeights(wts);
        System.out.println("morph weights " + wts[0] + " targets " + mm.getMorphTargetCount()
                           + " same " + (mm.getMorphTarget(0) == moved));
        g.bindTarget(bitmap);
        g.setCamera(cam, null);
        Background black = new Background();
        g.clear(black);
        Transform mmT = new Transform();
        mmT.postTranslate(0, 0, -5);
        g.render(mm, mmT);
        g.releaseTarget();
        rows("morphed ", pixels, OFFSET, W + EXTRA);
    }

    /**
     * A near red quad drawn before a far green one: with a depth buffer the red one stays in
     * front, without one the green one is drawn over it. The centre pixel of each.
     */
    static void depthBuffer() {
        Camera cam = new Camera();
        cam.setPerspective(60, 1, 1, 100);
        Graphics3D g = new Graphics3D();
        short[] pixels = new short[16 * 16];
        Bitmap b = new Bitmap(Bitmap.RGB565, 16, 16, 16, pixels);
        boolean[] modes = {true, false};
        for (int i = 0; i < modes.length; i++) {
            g.bindTarget(b, modes[i], Graphics3D.DITHER);
            g.clear(null);
            g.setCamera(cam, null);
            int[] colours = {0xFFFF0000, 0xFF00FF00};
            for (int k = 0; k < 2; k++) {
                VertexBuffer vb = new VertexBuffer();
                vb.setPositions(quadPositions(0), 1f, null);
                vb.setDefaultColor(colours[k]);
                Transform t = new Transform();
                t.postTranslate(0, 0, k == 0 ? -3 : -6);
                g.render(vb, new TriangleStripArray(0, new int[] {4}), new Appearance(), t);
            }
            g.releaseTarget();
            System.out.println("depth buffer " + modes[i] + " "
                               + Integer.toHexString(pixels[8 * 16 + 8] & 0xFFFF));
        }
        java.util.Hashtable p = Graphics3D.getProperties();
        System.out.println("properties " + p.get("maxLights") + " " + p.get("numTextureUnits") + " "
                           + p.get("maxViewportDimension") + " " + p.get("supportTrueColor"));
    }

    /** An image's colour plane through the engine's plane query. */
    static short[] plane(Image2D image) throws Exception {
        Method op3 = Object3D.class.getDeclaredMethod("op3", new Class[] {int.class, byte[].class});
        op3.setAccessible(true);
        byte[] bytes = new byte[image.getWidth() * image.getHeight() * 2];
        op3.invoke(image, new Object[] {new Integer(0), bytes});
        short[] out = new short[bytes.length / 2];
        for (int i = 0; i < out.length; i++)
            out[i] = (short) ((bytes[2 * i] & 0xFF) | (bytes[2 * i + 1] & 0xFF) << 8);
        return out;
    }

    static String planes(Image2D image) throws Exception {
        Method op3 = Object3D.class.getDeclaredMethod("op3", new Class[] {int.class, byte[].class});
        op3.setAccessible(true);
        int n = image.getWidth() * image.getHeight();
        byte[] colour = new byte[2 * n], alpha = new byte[n];
        op3.invoke(image, new Object[] {new Integer(0), colour});
        op3.invoke(image, new Object[] {new Integer(1), alpha});
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < n; i++) {
            int c = (colour[2 * i] & 0xFF) | (colour[2 * i + 1] & 0xFF) << 8;
            b.append(i == 0 ? "" : " ").append(Integer.toHexString(c)).append('/')
             .append(Integer.toHexString(alpha[i] & 0xFF));
        }
        return b.toString();
    }

    /** Two quads one behind the other, the nearer one in two submeshes, and one not pickable. */
    static void pick() {
        World w = new World();
        VertexBuffer vb = new VertexBuffer();
        vb.setPositions(quadPositions(0), 1f, null);
        VertexArray tc = new VertexArray(4, 2, 1);
        tc.set(0, 4, new byte[] {0, 1, 1, 1, 0, 0, 1, 0});
        vb.setTexCoords(0, tc, 1f, null);
        IndexBuffer[] halves = {new TriangleStripArray(new int[] {0, 1, 2}, new int[] {3}),
                                new TriangleStripArray(new int[] {2, 1, 3}, new int[] {3})};
        Mesh near = new Mesh(vb, halves, new Appearance[] {new Appearance(), new Appearance()});
        near.setTranslation(0, 0, -4);
        near.setOrientation(30, 0, 1, 0);
        near.setUserID(11);
        Mesh far = new Mesh(vb, new TriangleStripArray(0, new int[] {4}), new Appearance());
        far.setTranslation(0, 0, -8);
        far.setScale(3, 3, 1);
        far.setUserID(12);
        Mesh hidden = new Mesh(vb, new TriangleStripArray(0, new int[] {4}), new Appearance());
        hidden.setTranslation(0, 0, -2);
        hidden.setPickingEnable(false);
        w.addChild(near);
        w.addChild(far);
        w.addChild(hidden);
        RayIntersection ri = new RayIntersection();
        float[][] rays = {{0.3f, 0.4f, 0, 0, 0, -1}, {-0.5f, -0.2f, 0, 0, 0, -1},
                          {2, 2, 0, 0, 0, -1}, {5, 5, 0, 0, 0, -1}};
        for (int i = 0; i < rays.length; i++) {
            float[] r = rays[i];
            boolean hit = w.pick(-1, r[0], r[1], r[2], r[3], r[4], r[5], ri);
            float[] ray = new float[6];
            if (hit) ri.getRay(ray);
            System.out.println("pick " + i + " " + hit + (hit
                ? " id " + ri.getIntersected().getUserID() + " submesh " + ri.getSubmeshIndex()
                  + " distance " + ri.getDistance() + " s " + ri.getTextureS(0) + " t "
                  + ri.getTextureT(0) + " normal " + ri.getNormalX() + " " + ri.getNormalY()
                  + " " + ri.getNormalZ() + " ray " + floats(ray)
                : ""));
        }
        Camera cam = new Camera();
        cam.setPerspective(60, 1, 1, 100);
        w.addChild(cam);
        boolean hit = w.pick(-1, 0.5f, 0.5f, cam, ri);
        System.out.println("pick camera " + hit + " id " + (hit ? ri.getIntersected().getUserID() : 0));
    }

    /** A translation track over a looping sequence under a controller. */
    static void animate() {
        KeyframeSequence seq = new KeyframeSequence(3, 3, KeyframeSequence.LINEAR);
        seq.setKeyframe(0, 0, new float[] {0, 0, 0});
        seq.setKeyframe(1, 400, new float[] {4, -2, 1});
        seq.setKeyframe(2, 1000, new float[] {10, 6, 1});
        seq.setDuration(1200);
        seq.setRepeatMode(KeyframeSequence.LOOP);
        AnimationTrack track = new AnimationTrack(seq, AnimationTrack.TRANSLATION);
        AnimationController ctl = new AnimationController();
        ctl.setPosition(100, 50);
        ctl.setSpeed(2, 50);
        track.setController(ctl);
        Group node = new Group();
        node.addAnimationTrack(track);
        int[] times = {50, 150, 300, 600, 1000, 1120};
        float[] t = new float[3];
        for (int i = 0; i < times.length; i++) {
            node.animate(times[i]);
            node.getTranslation(t);
            System.out.println("animate " + times[i] + " " + floats(t));
        }
        float before = ctl.getPosition(300);
        ctl.setSpeed(0.5f, 300);
        System.out.println("speed change " + before + " " + ctl.getPosition(300) + " "
                           + ctl.getPosition(500) + " ref " + ctl.getRefWorldTime());
        ctl.setActiveInterval(2000, 3000);
        node.setTranslation(-1, -1, -1);
        node.animate(1000);
        node.getTranslation(t);
        System.out.println("inactive " + floats(t));
        System.out.println("tracks " + node.getAnimationTrackCount() + " same "
                           + (node.getAnimationTrack(0) == track) + " sequence "
                           + (track.getKeyframeSequence() == seq) + " controller "
                           + (track.getController() == ctl) + " property "
                           + track.getTargetProperty());
        node.removeAnimationTrack(track);
        System.out.println("tracks after removal " + node.getAnimationTrackCount());
    }

    static void transforms() {
        Transform t = new Transform();
        t.postTranslate(1, 2, 3);
        t.postRotate(40, 1, 2, 2);
        t.postScale(2, 0.5f, 3);
        t.postRotateQuat(0.1f, 0.2f, 0.3f, 0.9f);
        float[] m = new float[16];
        t.get(m);
        System.out.println("composed " + floats(m));
        Transform inv = new Transform(t);
        inv.invert();
        inv.get(m);
        System.out.println("inverse " + floats(m));
        Transform tr = new Transform(t);
        tr.transpose();
        tr.get(m);
        System.out.println("transposed " + floats(m));
        Transform p = new Transform(t);
        p.postMultiply(inv);
        p.get(m);
        System.out.println("times inverse " + floats(m));
        float[] v = {1, 0, 0, 1, 0, 1, 0, 0};
        t.transform(v);
        System.out.println("vectors " + floats(v));
        VertexArray va = new VertexArray(2, 3, 2);
        va.set(0, 2, new short[] {3, -4, 5, -6, 7, 8});
        float[] out = new float[8];
        t.transform(va, out, true);
        System.out.println("array points " + floats(out));
        Group n = new Group();
        n.setTranslation(1, 2, 3);
        n.setOrientation(90, 0, 0, 1);
        n.setScale(2, 2, 2);
        n.postRotate(90, 1, 0, 0);
        n.translate(1, 0, 0);
        n.scale(1, 0.5f, 1);
        Transform c = new Transform();
        n.getCompositeTransform(c);
        c.get(m);
        System.out.println("composite " + floats(m));
        float[] o = new float[4];
        n.getOrientation(o);
        System.out.println("orientation " + floats(o));
    }

    static void images() throws Exception {
        byte[] rgb = {(byte) 255, 0, 0, 0, (byte) 255, 0, 0, 0, (byte) 255, 51, 102, (byte) 153};
        System.out.println("from bytes " + planes(new Image2D(Image2D.RGB, 2, 2, rgb)));
        byte[] palette = {10, 20, 30, (byte) 200, (byte) 250, (byte) 240, (byte) 230, 7};
        System.out.println("palettised " + planes(new Image2D(Image2D.RGBA, 3, 1,
                                                             new byte[] {1, 0, 1}, palette)));
        System.out.println("luminance alpha " + planes(new Image2D(Image2D.LUMINANCE_ALPHA, 2, 1,
                                                                  new byte[] {(byte) 128, 64, 8, (byte) 255})));
        short[] src = {(short) 0xF800, 0x07E0, 0x001F, (short) 0xFFFF, 0x1234, 0};
        Bitmap b = new Bitmap(Bitmap.RGB565, 2, 2, 3, src);
        System.out.println("from picture " + planes(new Image2D(Image2D.RGB, b)));
        Image2D mutable = new Image2D(Image2D.RGBA, 3, 2);
        mutable.set(1, 1, 2, 1, new byte[] {1, 2, 3, 4, (byte) 250, (byte) 251, (byte) 252, (byte) 253});
        System.out.println("set " + planes(mutable) + " mutable " + mutable.isMutable() + " "
                           + mutable.getFormat() + " " + mutable.getWidth() + "x"
                           + mutable.getHeight());
    }

    public static void main(String[] args) throws Exception {
        W = Integer.parseInt(args[0]);
        H = Integer.parseInt(args[1]);
        render();
        depthBuffer();
        pick();
        animate();
        transforms();
        images();
    }
}
