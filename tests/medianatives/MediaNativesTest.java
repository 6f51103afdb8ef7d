import com.veltra.media.Player;
import com.veltra.media.Recorder;
import java.io.ByteArrayOutputStream;
import java.io.FileOutputStream;
import java.io.IOException;

/**
 * The player and recorder natives under jrun: a Java player or recorder without a handle
 * answering every call with its failure value; then real handles (a player over a WAV written
 * to the RAM volume, a recorder): the time conversions (microseconds in, the handle's
 * milliseconds back), the stop time's largest value, the data blocks, the end of the events,
 * and the engine threads announced to the Java objects while they run. Prints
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

    /** A 16-bit mono WAV of a 1 kHz tone. */
    static void writeTone(String path, int rate, int seconds) throws IOException {
        int samples = rate * seconds, bytes = samples * 2;
        ByteArrayOutputStream b = new ByteArrayOutputStream();
        b.write("RIFF".getBytes());
        le(b, 36 + bytes, 4);
        b.write("WAVEfmt ".getBytes());
        le(b, 16, 4);
        le(b, 1, 2);
        le(b, 1, 2);
        le(b, rate, 4);
        le(b, rate * 2, 4);
        le(b, 2, 2);
        le(b, 16, 2);
        b.write("data".getBytes());
        le(b, bytes, 4);
        for (int i = 0; i < samples; i++)
            le(b, (int) (16000 * Math.sin(2 * Math.PI * 1000 * i / rate)), 2);
        FileOutputStream out = new FileOutputStream(path);
        out.write(b.toByteArray());
        out.close();
    }

    static void le(ByteArrayOutputStream b, int v, int n) {
        for (int i = 0; i < n; i++) b.write(v >> (8 * i));
    }

    public static void main(String[] args) throws IOException {
        // The source kind a locator gives a player.
        Object[][] kinds = {
            {"rtsp://192.168.254.2:8554/clip", new Integer(Player.KIND_RTSP)},
            {"RTSP://host/a.wav", new Integer(Player.KIND_RTSP)},
            {"rtsp:host/clip.mp3", new Integer(Player.KIND_RTSP)},
            {"ramfs/tone.wav", new Integer(Player.KIND_WAV)},
            {"file:///sd/TONE.WAV", new Integer(Player.KIND_WAV)},
            {"cf0/song.mp3", new Integer(Player.KIND_MP3)},
            {"cf0/song.mp3?x=.wav", new Integer(Player.KIND_MP3)},
            {"cf0/clip.wav#t.mp3", new Integer(Player.KIND_WAV)},
            {"cf0/clip.3gp", new Integer(Player.KIND_MPEG4)},
            {"cf0/clip.mp4", new Integer(Player.KIND_MPEG4)},
            {"http://host/a.mp3.3gp", new Integer(Player.KIND_MPEG4)},
            {".mp3", new Integer(Player.KIND_MP3)},
            {"mp3", new Integer(Player.KIND_MPEG4)},
            {"", new Integer(0)},
            {null, new Integer(0)},
        };
        for (int i = 0; i < kinds.length; i++)
            check("kind of " + kinds[i][0], Player.kindOf((String) kinds[i][0]),
                    ((Integer) kinds[i][1]).intValue());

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

        // A real handle over a WAV this program writes to the RAM volume: 3 s at 8 kHz.
        writeTone("/ramfs/tone.wav", 8000, 3);
        Player p = new Player("ramfs/tone.wav");
        check("open", p.open(), 0);
        check("handle kept", p.hasHandle() ? 1 : 0, 1);
        check("engine thread announced", p.hasEngineThread() ? 1 : 0, 1);
        check("a WAV has no clip strings", p.getData(0) == null && p.getData(1) == null
                && p.getData(2) == null && p.getData(3) == null ? 1 : 0, 1);
        check("duration in microseconds", p.getDuration(), 3000000L);
        check("prefetch", p.prefetch(), 0);
        // 2 500 999 us are 2500 ms, answered as 2 500 000 us.
        check("set media time", p.setMediaTime(2500999L), 2500000L);
        check("set media time negative", p.setMediaTime(-5), 0);
        p.setStopTime(0);
        check("stop time 0", p.getStopTime(), 0);
        p.setStopTime(1234567);
        check("stop time kept as given", p.getStopTime(), 1234567);
        p.setStopTime(Player.NO_STOP_TIME);
        check("largest stop time clears", p.getStopTime(), -1);
        p.close();
        long before = System.currentTimeMillis();
        p.postCloseEvent();
        int code = 0;
        for (int i = 0; i < 20 && code != 2; i++) code = p.waitEvent(t);
        check("end of events", code, 2);
        check("event time in microseconds", Math.abs(t[0] / 1000 - before) < 5000 ? 1 : 0, 1);
        p.destroy(0);
        check("handle gone", p.hasHandle() ? 1 : 0, 0);
        check("engine thread gone", p.hasEngineThread() ? 1 : 0, 0);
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

        Recorder r = new Recorder("ramfs/out.amr", true, false);
        r.setLimit(4096);
        r.setText(2, "title");
        check("recorder open", r.open(), 0);
        check("recorder engine thread announced", r.hasEngineThread() ? 1 : 0, 1);
        check("recorder locator", r.applyLocator(), 0);
        check("recorder limit", r.applyLimit(), 0);
        r.applyText();
        check("recorder time", r.getTime(), 0);
        r.destroy(0);
        check("recorder handle gone", r.hasHandle() ? 1 : 0, 0);
        check("recorder engine thread gone", r.hasEngineThread() ? 1 : 0, 0);
        System.out.println("media natives: " + checks + " checks, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
