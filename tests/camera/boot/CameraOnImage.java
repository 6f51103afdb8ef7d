import com.veltra.camera.Camera;
import com.veltra.camera.Viewfinder;
import com.veltra.grl.Bitmap;
import com.veltra.grl.Renderer16;
import com.veltra.grl.ScreenComponent;
import com.veltra.hw.vid.Damage;
import com.veltra.hw.vid.NativeDisplay;
import com.veltra.hw.vid.NativeMode;

/**
 * Run from the application table of the booted image: the camera natives on the camera model.
 * Each line is "cam: WHAT VALUE"; pictures are printed as "cam: data NAME HEX" lines of 64
 * bytes each, then "cam: end NAME". The program waits 4 s after "cam: ready" for the camera
 * model's scene to be set; the viewfinder then runs into a component over the whole LCD for 11 s
 * after "cam: viewfinder shown", with an overlay from "cam: overlay shown" on.
 */
public class CameraOnImage {
    static void say(String what, Object value) {
        System.out.println("cam: " + what + " " + value);
    }

    static final int OVERLAY_X = 20, OVERLAY_Y = 30, OVERLAY_W = 40, OVERLAY_H = 30;
    static final int OVERLAY_KEY = 0x07E0; // pure green: drawn as see-through

    static final char[] HEX = "0123456789abcdef".toCharArray();

    static void dump(String name, byte[] b) {
        StringBuffer line = new StringBuffer();
        for (int i = 0; i < b.length; i++) {
            line.append(HEX[(b[i] >> 4) & 15]).append(HEX[b[i] & 15]);
            if (line.length() == 128 || i == b.length - 1) {
                System.out.println("cam: data " + name + " " + line);
                line.setLength(0);
            }
        }
        System.out.println("cam: end " + name);
    }

    static byte[] bytesOf(short[] s) {
        byte[] b = new byte[s.length * 2];
        for (int i = 0; i < s.length; i++) {
            b[2 * i] = (byte) s[i];
            b[2 * i + 1] = (byte) (s[i] >> 8);
        }
        return b;
    }

    // The index of the capture format of that size and code, or -1.
    static int formatIndex(int[] formats, int w, int h, int code) {
        for (int i = 0; i + 2 < formats.length; i += 3)
            if (formats[i] == w && formats[i + 1] == h && formats[i + 2] == code) return i / 3;
        return -1;
    }

    static String list(int[] a) {
        if (a == null) return "null";
        StringBuffer s = new StringBuffer();
        for (int i = 0; i < a.length; i++) s.append(i == 0 ? "" : ",").append(a[i]);
        return s.toString();
    }

    static void picture(Camera cam, int index, boolean raw, String name) {
        say("set " + name, new Boolean(cam.setCaptureFormat(index)));
        cam.takePicture(raw, "note");
        say("picture " + name, cam.getPictureWidth() + "x" + cam.getPictureHeight() + " length "
            + cam.getPictureLength() + " format " + cam.getPictureFormat() + " shorts "
            + (cam.getPicturePixels() == null ? -1 : cam.getPicturePixels().length) + " bytes "
            + (cam.getPictureBytes() == null ? -1 : cam.getPictureBytes().length));
        if (cam.getPicturePixels() != null) dump(name, bytesOf(cam.getPicturePixels()));
        else if (cam.getPictureBytes() != null) dump(name, cam.getPictureBytes());
    }

    public static void main(String[] args) throws Exception {
        say("ready", "");
        Thread.sleep(4000);
        Camera cam = new Camera();
        cam.open();
        say("open", new Boolean(cam.isOpen()));
        cam.refresh();
        say("orientation", new Integer(cam.getOrientation()));
        int[] formats = cam.getCaptureFormats();
        say("formats", list(formats));
        say("sizes", list(cam.getCaptureSizes()));
        say("default format", new Integer(cam.getDefaultCaptureFormat()));
        say("frame rates", list(cam.listFrameRates()));
        say("viewfinder sizes", list(cam.listViewfinderSizes()));
        say("brightness", list(cam.listSetting7()));
        String[] effects = cam.listEffectNames();
        say("effects", effects == null ? "null" : effects.length + " " + effects[0]);

        // Capture format and zoom: the widest format allows zoom 100 only.
        int small = formatIndex(formats, 176, 144, Camera.FORMAT_RGB565);
        int largest = formatIndex(formats, 1280, 1024, Camera.FORMAT_JPEG);
        int before = cam.getCurrentCaptureFormat();
        boolean outside = cam.setCaptureFormat(formats.length / 3);
        boolean negative = cam.setCaptureFormat(-1);
        cam.refresh();
        say("format outside", outside + " " + negative + " kept "
            + (cam.getCurrentCaptureFormat() == before));
        cam.setCaptureFormat(small);
        say("zoom small", cam.setZoom(2) + " " + list(cam.listZoom()));
        cam.setCaptureFormat(largest);
        cam.refresh();
        say("zoom largest", cam.getMaxZoom() + " " + cam.getCurrentZoom() + " "
            + list(cam.listZoom()) + " " + cam.setZoom(1) + " " + cam.setZoom(3));
        say("setters", cam.setSetting7(4) + " " + cam.setSetting14(3) + " " + cam.setFrameRate(2));
        cam.refresh();
        say("setters read", cam.getCurrentBrightness() + " " + cam.getCurrentLevel1());
        say("ranged", cam.setRangedValue(70) + " " + cam.setRangedValue(1000));

        picture(cam, small, false, "rgb565");
        picture(cam, formatIndex(formats, 176, 144, Camera.FORMAT_JPEG), false, "jpeg176");
        picture(cam, formatIndex(formats, 352, 288, Camera.FORMAT_JPEG), false, "jpeg352");
        picture(cam, small, true, "raw565");

        // One viewfinder in the system.
        Camera other = new Camera();
        other.open();
        cam.startViewfinder();
        other.startViewfinder();
        say("viewfinders", cam.isViewfinderRunning() + " " + other.isViewfinderRunning());
        other.stopViewfinder();
        say("after other's stop", new Boolean(cam.isViewfinderRunning()));

        NativeDisplay d = new NativeDisplay();
        NativeMode m = d.getCurrentMode();
        Bitmap screen = new Bitmap(Bitmap.RGB565, m.getWidth(), m.getHeight(), m.getWidth(),
                                   d.frameBufferShorts());
        Renderer16 r = new Renderer16(screen);
        r.setDamage(new Damage());
        r.setColor(0xFF000000);
        r.rect(0, 0, m.getWidth(), m.getHeight(), 0);
        ScreenComponent comp = new ScreenComponent(r, 0, 0, m.getWidth(), m.getHeight());
        Viewfinder vf = new Viewfinder(cam, comp);
        vf.chooseFormat();
        cam.refresh();
        say("viewfinder format", cam.getCurrentViewfinderFormat() + " "
            + cam.getViewfinderFormatWidth() + "x" + cam.getViewfinderFormatHeight());
        say("attach", new Boolean(vf.attach()));
        Thread.sleep(3000);
        say("viewfinder shown", m.getWidth() + "x" + m.getHeight());
        Thread.sleep(4000);
        // An overlay over the viewfinder: a keyed RGB565 picture, opaque red with a hole of the
        // key colour through which the scene shows, placed inside the picture's box.
        Bitmap mark = Bitmap.create(Bitmap.RGB565, OVERLAY_W, OVERLAY_H);
        short[] px = (short[]) mark.getPixels();
        for (int y = 0; y < OVERLAY_H; y++)
            for (int x = 0; x < OVERLAY_W; x++) {
                boolean hole = x >= 10 && x < 30 && y >= 8 && y < 22;
                px[y * OVERLAY_W + x] = (short) (hole ? OVERLAY_KEY : 0xF800);
            }
        cam.setOverlayCount(1);
        cam.setOverlay(0, mark, OVERLAY_X, OVERLAY_Y, OVERLAY_KEY);
        cam.setDispatchFlags(true, 1);
        cam.setOverlaysEnabled(true);
        Thread.sleep(3000);
        say("overlay shown", OVERLAY_X + "," + OVERLAY_Y + " " + OVERLAY_W + "x" + OVERLAY_H);
        Thread.sleep(4000);
        vf.detach();
        cam.stopViewfinder();
        say("stopped", new Boolean(cam.isViewfinderRunning()));
        cam.close();
        say("done", "");
    }
}
