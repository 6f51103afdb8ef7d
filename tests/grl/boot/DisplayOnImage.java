import com.veltra.grl.Bitmap;
import com.veltra.grl.Renderer16;
import com.veltra.hw.vid.NativeDisplay;
import com.veltra.hw.vid.NativeMode;

/**
 * Run from the application table of the booted image: the display natives on the handset's own
 * display, each line "display: WHAT VALUE".
 */
public class DisplayOnImage {
    static void say(String what, Object value) {
        System.out.println("display: " + what + " " + value);
    }

    public static void main(String[] args) {
        NativeDisplay d = new NativeDisplay();
        NativeMode m = d.getCurrentMode();
        say("mode", m.getWidth() + "x" + m.getHeight() + " format " + m.getFormat());
        short[] fb = d.frameBufferShorts();
        say("shorts", new Integer(fb.length));
        say("same array", new Boolean(d.frameBufferShorts() == fb));
        // One frame of RGB565 pixels holds half as many ints.
        say("ints", new Integer(d.frameBufferInts().length));
        Bitmap screen = new Bitmap(Bitmap.RGB565, m.getWidth(), m.getHeight(), m.getWidth(), fb);
        Renderer16 r = new Renderer16(screen);
        r.setColor(0xFFFF0000);
        short below = fb[8 * m.getWidth() + 2];
        r.rect(2, 3, 4, 5, 0);
        say("drawn", Integer.toHexString(fb[3 * m.getWidth() + 2] & 0xFFFF) + " "
                     + Integer.toHexString(d.frameBufferShorts()[7 * m.getWidth() + 5] & 0xFFFF)
                     + " below unchanged " + (fb[8 * m.getWidth() + 2] == below));
        try {
            d.getMode(d.getModeCount());
            say("mode past the table", "answered");
        } catch (IllegalArgumentException e) {
            say("mode past the table", e.getClass().getName());
        }
        try {
            d.getMode(-1);
            say("mode -1", "answered");
        } catch (IllegalArgumentException e) {
            say("mode -1", e.getClass().getName());
        }
        try {
            d.setMode(null, 0, 6, 0);
            say("null mode", "answered");
        } catch (NullPointerException e) {
            say("null mode", e.getClass().getName());
        }
        d.setBacklight(0);
        d.setBacklight(101);
        d.setBacklight(100);
        say("object word of null", new Integer(NativeDisplay.objectWord(null)));
        say("done", "");
    }
}
