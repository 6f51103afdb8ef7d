import javax.microedition.m3g.AnimationController;
import javax.microedition.m3g.AnimationTrack;
import javax.microedition.m3g.Appearance;
import javax.microedition.m3g.Background;
import javax.microedition.m3g.Camera;
import javax.microedition.m3g.CompositingMode;
import javax.microedition.m3g.Fog;
import javax.microedition.m3g.Graphics3D;
import javax.microedition.m3g.Group;
import javax.microedition.m3g.Image2D;
import javax.microedition.m3g.KeyframeSequence;
import javax.microedition.m3g.Light;
import javax.microedition.m3g.Material;
import javax.microedition.m3g.Mesh;
import javax.microedition.m3g.Node;
import javax.microedition.m3g.Object3D;
import javax.microedition.m3g.PolygonMode;
import javax.microedition.m3g.SkinnedMesh;
import javax.microedition.m3g.Sprite3D;
import javax.microedition.m3g.Texture2D;
import javax.microedition.m3g.Transform;
import javax.microedition.m3g.TriangleStripArray;
import javax.microedition.m3g.VertexArray;
import javax.microedition.m3g.VertexBuffer;
import javax.microedition.m3g.World;

/**
 * The 3D classes' getters against what was set (and the defaults of new objects), the object
 * graph (find, references, duplicate) and the exception each misuse raises. One line a check:
 * the name, then what was read.
 */
public class M3gApiCheck {
    static void line(String name, Object value) {
        System.out.println(name + " = " + value);
    }

    static String thrown(Runnable r) {
        try {
            r.run();
            return "none";
        } catch (Throwable t) {
            return t.getClass().getName() + (t.getMessage() == null ? "" : ":" + t.getMessage());
        }
    }

    static VertexBuffer quad() {
        VertexArray pa = new VertexArray(4, 3, 2);
        pa.set(0, 4, new short[] {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0});
        VertexBuffer vb = new VertexBuffer();
        vb.setPositions(pa, 1f, null);
        return vb;
    }

    static void modes() {
        Fog fog = new Fog();
        line("fog defaults", fog.getMode() + " " + fog.getNearDistance() + " " + fog.getFarDistance()
             + " " + fog.getDensity() + " " + Integer.toHexString(fog.getColor()));
        fog.setMode(Fog.EXPONENTIAL);
        fog.setLinear(2.5f, 40f);
        fog.setDensity(0.125f);
        fog.setColor(0xFF123456);
        line("fog set", fog.getMode() + " " + fog.getNearDistance() + " " + fog.getFarDistance()
             + " " + fog.getDensity() + " " + Integer.toHexString(fog.getColor()));
        CompositingMode cm = new CompositingMode();
        line("compositing defaults", cm.getBlending() + " " + cm.getAlphaThreshold() + " "
             + cm.isDepthTestEnabled() + cm.isDepthWriteEnabled() + cm.isColorWriteEnabled()
             + cm.isAlphaWriteEnabled() + " " + cm.getDepthOffsetFactor() + " "
             + cm.getDepthOffsetUnits());
        cm.setBlending(CompositingMode.MODULATE_X2);
        cm.setAlphaThreshold(0.75f);
        cm.setDepthTestEnable(false);
        cm.setDepthWriteEnable(false);
        cm.setColorWriteEnable(false);
        cm.setAlphaWriteEnable(false);
        cm.setDepthOffset(-1.5f, 3f);
        line("compositing set", cm.getBlending() + " " + cm.getAlphaThreshold() + " "
             + cm.isDepthTestEnabled() + cm.isDepthWriteEnabled() + cm.isColorWriteEnabled()
             + cm.isAlphaWriteEnabled() + " " + cm.getDepthOffsetFactor() + " "
             + cm.getDepthOffsetUnits());
        PolygonMode pm = new PolygonMode();
        line("polygon defaults", pm.getCulling() + " " + pm.getShading() + " " + pm.getWinding()
             + " " + pm.isTwoSidedLightingEnabled());
        pm.setCulling(PolygonMode.CULL_FRONT);
        pm.setShading(PolygonMode.SHADE_FLAT);
        pm.setWinding(PolygonMode.WINDING_CW);
        pm.setTwoSidedLightingEnable(true);
        pm.setLocalCameraLightingEnable(true);
        pm.setPerspectiveCorrectionEnable(false);
        line("polygon set", pm.getCulling() + " " + pm.getShading() + " " + pm.getWinding() + " "
             + pm.isTwoSidedLightingEnabled());
    }

    static void looks() {
        Material mat = new Material();
        line("material defaults", Integer.toHexString(mat.getColor(Material.AMBIENT)) + " "
             + Integer.toHexString(mat.getColor(Material.DIFFUSE)) + " "
             + Integer.toHexString(mat.getColor(Material.EMISSIVE)) + " "
             + Integer.toHexString(mat.getColor(Material.SPECULAR)) + " " + mat.getShininess()
             + " " + mat.isVertexColorTrackingEnabled());
        mat.setColor(Material.EMISSIVE | Material.SPECULAR, 0x7F102030);
        mat.setShininess(64.5f);
        mat.setVertexColorTrackingEnable(true);
        line("material set", Integer.toHexString(mat.getColor(Material.EMISSIVE)) + " "
             + Integer.toHexString(mat.getColor(Material.SPECULAR)) + " " + mat.getShininess()
             + " " + mat.isVertexColorTrackingEnabled());
        Image2D img = new Image2D(Image2D.RGBA, 8, 4);
        Texture2D tex = new Texture2D(img);
        line("texture defaults", tex.getBlending() + " " + tex.getWrappingS() + " "
             + tex.getWrappingT() + " " + Integer.toHexString(tex.getBlendColor()) + " "
             + (tex.getImage() == img));
        tex.setBlending(Texture2D.FUNC_DECAL);
        tex.setWrapping(Texture2D.WRAP_CLAMP, Texture2D.WRAP_REPEAT);
        tex.setBlendColor(0xAA405060);
        tex.setFiltering(Texture2D.FILTER_NEAREST, Texture2D.FILTER_LINEAR);
        Image2D other = new Image2D(Image2D.RGB, 2, 16);
        tex.setImage(other);
        line("texture set", tex.getBlending() + " " + tex.getWrappingS() + " "
             + tex.getWrappingT() + " " + Integer.toHexString(tex.getBlendColor()) + " "
             + (tex.getImage() == other));
        Appearance app = new Appearance();
        Fog fog = new Fog();
        CompositingMode cm = new CompositingMode();
        PolygonMode pm = new PolygonMode();
        line("appearance defaults", app.getLayer() + " " + (app.getFog() == null)
             + (app.getMaterial() == null) + (app.getCompositingMode() == null)
             + (app.getPolygonMode() == null) + (app.getTexture(1) == null));
        app.setLayer(-7);
        app.setFog(fog);
        app.setMaterial(mat);
        app.setCompositingMode(cm);
        app.setPolygonMode(pm);
        app.setTexture(1, tex);
        line("appearance set", app.getLayer() + " " + (app.getFog() == fog)
             + (app.getMaterial() == mat) + (app.getCompositingMode() == cm)
             + (app.getPolygonMode() == pm) + (app.getTexture(1) == tex)
             + (app.getTexture(0) == null));
        Light l = new Light();
        line("light defaults", l.getMode() + " " + Integer.toHexString(l.getColor()) + " "
             + l.getIntensity() + " " + l.getConstantAttenuation() + " "
             + l.getLinearAttenuation() + " " + l.getQuadraticAttenuation() + " "
             + l.getSpotAngle() + " " + l.getSpotExponent());
        l.setMode(Light.SPOT);
        l.setColor(0x11223344);
        l.setIntensity(2.5f);
        l.setAttenuation(0.5f, 0.25f, 0.125f);
        l.setSpotAngle(30f);
        l.setSpotExponent(12f);
        line("light set", l.getMode() + " " + Integer.toHexString(l.getColor()) + " "
             + l.getIntensity() + " " + l.getConstantAttenuation() + " "
             + l.getLinearAttenuation() + " " + l.getQuadraticAttenuation() + " "
             + l.getSpotAngle() + " " + l.getSpotExponent());
        Background bg = new Background();
        line("background defaults", Integer.toHexString(bg.getColor()) + " "
             + bg.getImageModeX() + " " + bg.getImageModeY() + " " + bg.isColorClearEnabled()
             + bg.isDepthClearEnabled() + " " + (bg.getImage() == null));
        Image2D bgi = new Image2D(Image2D.RGB, 10, 6);
        bg.setImage(bgi);
        String crop = bg.getCropX() + "," + bg.getCropY() + "," + bg.getCropWidth() + ","
                      + bg.getCropHeight();
        bg.setColor(0x80FF0000);
        bg.setImageMode(Background.REPEAT, Background.BORDER);
        bg.setColorClearEnable(false);
        bg.setDepthClearEnable(false);
        bg.setCrop(-2, 3, 7, 5);
        line("background set", Integer.toHexString(bg.getColor()) + " " + bg.getImageModeX()
             + " " + bg.getImageModeY() + " " + bg.isColorClearEnabled() + bg.isDepthClearEnabled()
             + " " + (bg.getImage() == bgi) + " " + crop + " " + bg.getCropX() + ","
             + bg.getCropY() + "," + bg.getCropWidth() + "," + bg.getCropHeight());
    }

    static void nodes() {
        Image2D img = new Image2D(Image2D.RGBA, 16, 8);
        Appearance app = new Appearance();
        Sprite3D s = new Sprite3D(true, img, app);
        line("sprite defaults", s.isScaled() + " " + (s.getImage() == img) + " "
             + (s.getAppearance() == app) + " " + s.getCropX() + "," + s.getCropY() + ","
             + s.getCropWidth() + "," + s.getCropHeight());
        s.setCrop(2, 1, -8, 4);
        Image2D img2 = new Image2D(Image2D.RGB, 4, 4);
        String crop = s.getCropX() + "," + s.getCropY() + "," + s.getCropWidth() + ","
                      + s.getCropHeight();
        s.setImage(img2);
        s.setAppearance(null);
        line("sprite set", crop + " " + (s.getImage() == img2) + " " + (s.getAppearance() == null)
             + " " + s.getCropWidth() + "x" + s.getCropHeight());
        Group g = new Group();
        line("node defaults", g.getAlphaFactor() + " " + g.getScope() + " " + g.isPickingEnabled()
             + g.isRenderingEnabled() + " " + (g.getParent() == null));
        g.setAlphaFactor(0.25f);
        g.setScope(6);
        g.setPickingEnable(false);
        g.setRenderingEnable(false);
        World w = new World();
        w.addChild(g);
        g.addChild(s);
        line("node set", g.getAlphaFactor() + " " + g.getScope() + " " + g.isPickingEnabled()
             + g.isRenderingEnabled() + " " + (g.getParent() == w) + " " + (s.getParent() == g)
             + " " + w.getChildCount() + " " + (w.getChild(0) == g));
        g.setTranslation(1, 2, 3);
        s.setTranslation(0, 0, -1);
        Transform t = new Transform();
        float[] m = new float[16];
        boolean connected = s.getTransformTo(w, t);
        t.get(m);
        line("transform to", connected + " " + m[3] + " " + m[7] + " " + m[11] + " "
             + s.getTransformTo(new Group(), t));
        g.removeChild(s);
        line("removed", g.getChildCount() + " " + (s.getParent() == null));
        Camera cam = new Camera();
        float[] p = new float[4];
        line("camera default", "" + cam.getProjection(p));
        cam.setParallel(3f, 1.5f, 0.5f, 20f);
        int kind = cam.getProjection(p);
        line("camera parallel", kind + " " + p[0] + " " + p[1] + " " + p[2] + " " + p[3]);
        Transform gen = new Transform();
        gen.postScale(2, 3, 4);
        cam.setGeneric(gen);
        Transform back = new Transform();
        kind = cam.getProjection(back);
        back.get(m);
        line("camera generic", kind + " " + m[0] + " " + m[5] + " " + m[10] + " " + m[15]);
        Background b = new Background();
        w.setBackground(b);
        w.addChild(cam);
        w.setActiveCamera(cam);
        line("world", (w.getBackground() == b) + " " + (w.getActiveCamera() == cam));
        Group skeleton = new Group();
        Group bone = new Group();
        skeleton.addChild(bone);
        SkinnedMesh sm = new SkinnedMesh(quad(), new TriangleStripArray(0, new int[] {4}),
                                         new Appearance(), skeleton);
        sm.addTransform(bone, 2, 0, 4);
        line("skinned", (sm.getSkeleton() == skeleton) + " " + (skeleton.getParent() == sm) + " "
             + sm.getSubmeshCount() + " " + sm.getReferences(null));
        AnimationController c = new AnimationController();
        line("controller defaults", c.getActiveIntervalStart() + " " + c.getActiveIntervalEnd()
             + " " + c.getSpeed() + " " + c.getWeight() + " " + c.getRefWorldTime());
        c.setActiveInterval(10, 20);
        c.setWeight(0.5f);
        line("controller set", c.getActiveIntervalStart() + " " + c.getActiveIntervalEnd() + " "
             + c.getWeight());
        KeyframeSequence k = new KeyframeSequence(5, 4, KeyframeSequence.SLERP);
        line("sequence", k.getKeyframeCount() + " " + k.getComponentCount());
        VertexBuffer vb = quad();
        VertexArray colors = new VertexArray(4, 4, 1);
        VertexArray tc = new VertexArray(4, 2, 2);
        vb.setColors(colors);
        vb.setTexCoords(1, tc, 0.5f, new float[] {0.25f, 0.75f});
        float[] sb = new float[4];
        line("vertex buffer", vb.getVertexCount() + " " + (vb.getColors() == colors) + " "
             + (vb.getNormals() == null) + " " + (vb.getTexCoords(1, sb) == tc) + " " + sb[0] + " "
             + sb[1] + " " + sb[2] + " " + (vb.getTexCoords(0, sb) == null) + " "
             + Integer.toHexString(vb.getDefaultColor()));
        IndexBufferCheck.meshes(vb);
    }

    static class IndexBufferCheck {
        static void meshes(VertexBuffer vb) {
            TriangleStripArray a = new TriangleStripArray(0, new int[] {4});
            TriangleStripArray b = new TriangleStripArray(new int[] {0, 1, 2}, new int[] {3});
            Appearance x = new Appearance();
            Mesh m = new Mesh(vb, new TriangleStripArray[] {a, b}, new Appearance[] {x, null});
            Appearance y = new Appearance();
            m.setAppearance(1, y);
            line("mesh", m.getSubmeshCount() + " " + (m.getVertexBuffer() == vb) + " "
                 + (m.getIndexBuffer(0) == a) + (m.getIndexBuffer(1) == b) + " "
                 + (m.getAppearance(0) == x) + (m.getAppearance(1) == y));
        }
    }

    /** find, getReferences and duplicate over a small graph. */
    static void graph() {
        World w = new World();
        Group g = new Group();
        Material mat = new Material();
        Appearance app = new Appearance();
        app.setMaterial(mat);
        VertexBuffer vb = quad();
        Mesh m = new Mesh(vb, new TriangleStripArray(0, new int[] {4}), app);
        w.setUserID(1);
        g.setUserID(2);
        m.setUserID(3);
        app.setUserID(4);
        mat.setUserID(5);
        w.addChild(g);
        g.addChild(m);
        line("find", (w.find(5) == mat) + " " + (w.find(3) == m) + " " + (w.find(1) == w) + " "
             + (w.find(99) == null) + " " + (g.find(1) == null));
        Object3D[] refs = new Object3D[m.getReferences(null)];
        m.getReferences(refs);
        line("references", refs.length + " " + (refs[0] == vb) + " " + (refs[2] == app));
        g.setTranslation(1, 2, 3);
        Group copy = (Group) g.duplicate();
        Mesh inner = (Mesh) copy.getChild(0);
        float[] t = new float[3];
        copy.getTranslation(t);
        line("duplicate", (copy != g) + " " + copy.getUserID() + " " + (copy.getParent() == null)
             + " " + copy.getChildCount() + " " + (inner != m) + " " + inner.getUserID() + " "
             + (inner.getParent() == copy) + " " + (inner.getVertexBuffer() == vb) + " "
             + (inner.getAppearance(0) == app) + " " + t[0] + "," + t[1] + "," + t[2] + " "
             + (m.getParent() == g) + " " + g.getChildCount());
        Image2D img = new Image2D(Image2D.RGB, 2, 2);
        img.set(0, 0, 1, 1, new byte[] {(byte) 255, 0, 0});
        Image2D imgCopy = (Image2D) img.duplicate();
        img.set(0, 0, 1, 1, new byte[] {0, 0, (byte) 255});
        line("duplicate image", imgCopy.getWidth() + "x" + imgCopy.getHeight() + " "
             + imgCopy.isMutable());
    }

    static void errors() {
        final KeyframeSequence k = new KeyframeSequence(2, 3, KeyframeSequence.LINEAR);
        final Transform singular = new Transform();
        singular.postScale(0, 1, 1);
        final Graphics3D g = new Graphics3D();
        final Image2D mutable = new Image2D(Image2D.RGB, 4, 4);
        final Image2D fixed = new Image2D(Image2D.RGB, 1, 1, new byte[3]);
        final Group group = new Group();
        final Appearance app = new Appearance();
        final Mesh mesh = new Mesh(quad(), new TriangleStripArray(0, new int[] {4}), app);
        final Light light = new Light();
        Object[][] cases = {
            {"sequence of no keyframes", new Runnable() { public void run() {
                new KeyframeSequence(0, 3, KeyframeSequence.LINEAR); } }},
            {"keyframe past the end", new Runnable() { public void run() {
                k.setKeyframe(2, 0, new float[3]); } }},
            {"keyframe too short", new Runnable() { public void run() {
                k.setKeyframe(0, 0, new float[2]); } }},
            {"valid range past the end", new Runnable() { public void run() {
                k.setValidRange(0, 2); } }},
            {"zero duration", new Runnable() { public void run() { k.setDuration(0); } }},
            {"singular inverse", new Runnable() { public void run() { singular.invert(); } }},
            {"render without a target", new Runnable() { public void run() {
                g.render(mesh, null); } }},
            {"target twice", new Runnable() { public void run() {
                g.bindTarget(mutable);
                try { g.bindTarget(mutable); } finally { g.releaseTarget(); } } }},
            {"immutable target", new Runnable() { public void run() { g.bindTarget(fixed); } }},
            {"light index past the lights", new Runnable() { public void run() {
                g.setLight(3, light, null); } }},
            {"set on an immutable image", new Runnable() { public void run() {
                fixed.set(0, 0, 1, 1, new byte[3]); } }},
            {"palette index past the palette", new Runnable() { public void run() {
                new Image2D(Image2D.RGB, 1, 1, new byte[] {2}, new byte[6]); } }},
            {"layer out of range", new Runnable() { public void run() { app.setLayer(64); } }},
            {"submesh past the mesh", new Runnable() { public void run() {
                mesh.getAppearance(1); } }},
            {"child past the group", new Runnable() { public void run() { group.getChild(0); } }},
            {"texture unit past the units", new Runnable() { public void run() {
                app.getTexture(2); } }},
            {"texture of 3 pixels", new Runnable() { public void run() {
                new Texture2D(mutable).setImage(new Image2D(Image2D.RGB, 3, 2)); } }},
            {"spot angle above 90", new Runnable() { public void run() {
                light.setSpotAngle(91); } }},
            {"negative weight", new Runnable() { public void run() {
                new AnimationController().setWeight(-1); } }},
            {"interval backwards", new Runnable() { public void run() {
                new AnimationController().setActiveInterval(5, 4); } }},
            {"track of another width", new Runnable() { public void run() {
                Group n = new Group();
                n.addAnimationTrack(new AnimationTrack(k, AnimationTrack.SCALE));
                n.addAnimationTrack(new AnimationTrack(new KeyframeSequence(1, 1,
                    KeyframeSequence.LINEAR), AnimationTrack.SCALE)); } }},
            {"bone outside the skeleton", new Runnable() { public void run() {
                new SkinnedMesh(quad(), new TriangleStripArray(0, new int[] {4}), null,
                                new Group()).addTransform(new Group(), 1, 0, 4); } }},
            {"skeleton with a parent", new Runnable() { public void run() {
                Group parent = new Group();
                Group skeleton = new Group();
                parent.addChild(skeleton);
                new SkinnedMesh(quad(), new TriangleStripArray(0, new int[] {4}), null,
                                skeleton); } }},
            {"alignment to itself", new Runnable() { public void run() {
                group.setAlignment(group, Node.ORIGIN, null, Node.NONE); } }},
            {"null submesh array", new Runnable() { public void run() {
                new Mesh(quad(), (TriangleStripArray[]) null, null); } }},
            {"bad depth range", new Runnable() { public void run() {
                g.setDepthRange(0.5f, 2f); } }},
        };
        for (int i = 0; i < cases.length; i++)
            line("error " + cases[i][0], thrown((Runnable) cases[i][1]));
    }

    public static void main(String[] args) {
        modes();
        looks();
        nodes();
        graph();
        errors();
    }
}
