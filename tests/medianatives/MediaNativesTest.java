import com.veltra.media.Player;
import com.veltra.media.Recorder;

/**
 * The player and recorder natives under jrun: the time conversions (microseconds in, the
 * handle's milliseconds back, -1 through), the stop time's largest value, the data blocks, and a
 * Java player or recorder without a handle answering every call with its failure value. Prints
 * "FAIL ..." for each wrong answer and "media natives: N checks, F failed" at the end.
 */
public class MediaNativesTest {
    static int checks, failed;

    static void check(String what, long got, long want) {
        checks++;
        if (got != want) {
            failed++;
            System.out.println("FAIL " + what + ": " + got + ", not " + want);
        }
    }

    public static void main(String[] args) {
        // No handle: every call answers its failure value.
        Player none = new Player("file:///sd/tone.wav", Player.KIND_WAV);
        long[] t = new long[] {77};
        check("start without a handle", none.start(), 3);
        check("pause without a handle", none.pause(), 3);
        check("prefetch without a handle", none.prefetch(), 0);
        check("media time without a handle", none.getMediaTime(), -1);
        check("duration without a handle", none.getDuration(), -1);
        check("set media time without a handle", none.setMediaTime(1000000), -1);
        check("stop time without a handle", none.getStopTime(), -1);
        check("skip without a handle", none.skipFrames(2), -1);
        check("seek without a handle", none.seekFrame(2), -1);
        check("frame time without a handle", none.frameToTime(2), -1);
        check("time frame without a handle", none.timeToFrame(2, 0), -1);
        check("source width without a handle", none.getSourceWidth(), 0);
        check("display x without a handle", none.getDisplayX(), 0);
        check("event without a handle", none.waitEvent(t), 2);
        none.stop();
        none.close();
        none.setVolume(50);
        none.setStopTime(5);
        none.setDisplayLocation(1, 2);
        none.postCloseEvent();
        none.destroy(0);

        Player p = new Player("file:///sd/tone.wav", Player.KIND_WAV);
        check("open", p.open(), 0);
        check("handle kept", p.hasHandle() ? 1 : 0, 1);
        check("no first block", p.getData(0) == null ? 1 : 0, 1);
        check("second block", p.getData(1) == null ? -1 : p.getData(1).length, 8);
        check("second block's first byte", p.getData(1) == null ? -1 : p.getData(1)[0], 's');
        check("no fourth block", p.getData(3) == null ? 1 : 0, 1);
        // 2 500 999 us are 2500 ms, answered as 2 500 000 us.
        check("set media time", p.setMediaTime(2500999L), 2500000L);
        check("media time", p.getMediaTime(), 2500000L);
        check("set media time negative", p.setMediaTime(-5), 0);
        check("set media time beyond int ms", p.setMediaTime(5000000000000L), 5000000000000L);
        p.setStopTime(0);
        check("stop time 0", p.getStopTime(), 0);
        p.setStopTime(1234567);
        check("stop time kept as given", p.getStopTime(), 1234567);
        p.setStopTime(Player.NO_STOP_TIME);
        check("largest stop time clears", p.getStopTime(), -1);
        check("duration unknown", p.getDuration(), -1);
        p.setDisplayLocation(3, 4);
        p.setDisplaySize(40, 30);
        check("display", p.getDisplayX() * 1000000 + p.getDisplayY() * 10000
                             + p.getDisplayWidth() * 100 + p.getDisplayHeight(), 3044030);
        check("start", p.start(), 0);
        long before = System.currentTimeMillis();
        check("event", p.waitEvent(t), 2);
        check("event time in microseconds", Math.abs(t[0] / 1000 - before) < 5000 ? 1 : 0, 1);
        p.destroy(0);
        check("handle gone", p.hasHandle() ? 1 : 0, 0);
        check("start after destroy", p.start(), 3);

        Recorder bare = new Recorder("file:///sd/out.amr", true, false);
        check("recorder prepare without a handle", bare.prepare(), 3);
        check("recorder start without a handle", bare.start(), 3);
        check("recorder pause without a handle", bare.pause(), 3);
        check("recorder stop without a handle", bare.stop(), 3);
        check("recorder reset without a handle", bare.reset(), 3);
        check("recorder close status without a handle", bare.closeStatus(), 3);
        check("recorder locator without a handle", bare.applyLocator(), 3);
        check("recorder limit without a handle", bare.applyLimit(), 3);
        check("recorder time without a handle", bare.getTime(), -1);
        check("recorder event without a handle", bare.waitEvent(t), 2);
        bare.applyText();
        bare.applyText2();
        bare.close(0);
        bare.postCloseEvent();
        bare.destroy(0);

        Recorder r = new Recorder("file:///sd/out.amr", true, false);
        r.setLimit(4096);
        r.setText(2, "title");
        check("recorder open", r.open(), 0);
        check("recorder locator", r.applyLocator(), 0);
        check("recorder limit", r.applyLimit(), 0);
        r.applyText();
        check("recorder time", r.getTime(), 0);
        r.destroy(0);
        check("recorder handle gone", r.hasHandle() ? 1 : 0, 0);
        System.out.println("media natives: " + checks + " checks, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
