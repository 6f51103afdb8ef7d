import com.veltra.audio.AudioControl;
import com.veltra.audio.AudioEvents;
import com.veltra.audio.Sound;
import com.veltra.audio.Tone;
import com.veltra.os.Vibrator;

/**
 * The audio, tone and sound natives as jrun's handset has them: WAV sounds made from byte arrays
 * (lengths outside the array refused), played to their end, the event peer's semaphores with
 * an interrupted wait, a tone with its peer, DTMF keys and the settings.
 */
public class AudioNativesTest {
    static void le32(byte[] b, int at, int v) {
        for (int i = 0; i < 4; i++)
            b[at + i] = (byte) (v >>> (8 * i));
    }

    static void le16(byte[] b, int at, int v) {
        b[at] = (byte) v;
        b[at + 1] = (byte) (v >>> 8);
    }

    /** A mono 16-bit PCM WAV of a 1 kHz square wave. */
    static byte[] wav(int rate, int frames) {
        byte[] b = new byte[44 + 2 * frames];
        b[0] = 'R'; b[1] = 'I'; b[2] = 'F'; b[3] = 'F';
        le32(b, 4, b.length - 8);
        b[8] = 'W'; b[9] = 'A'; b[10] = 'V'; b[11] = 'E';
        b[12] = 'f'; b[13] = 'm'; b[14] = 't'; b[15] = ' ';
        le32(b, 16, 16);
        le16(b, 20, 1);
        le16(b, 22, 1);
        le32(b, 24, rate);
        le32(b, 28, rate * 2);
        le16(b, 32, 2);
        le16(b, 34, 16);
        b[36] = 'd'; b[37] = 'a'; b[38] = 't'; b[39] = 'a';
        le32(b, 40, 2 * frames);
        for (int i = 0; i < frames; i++)
            le16(b, 44 + 2 * i, (i * 1000 / rate) % 2 == 0 ? 8000 : -8000);
        return b;
    }

    static void sounds() {
        byte[] file = wav(8000, 800);
        Sound s = new Sound();
        Check.eq("length past the array", s.create(file, file.length + 1), 0);
        Check.eq("negative length", s.create(file, -1), 0);
        Check.eq("null array", s.create(null, 10), 0);
        Check.eq("a header only is no sound", s.create(file, 44) == 1, false);
        Check.eq("the whole file", s.create(file, file.length), 1);
        long t0 = System.currentTimeMillis();
        Check.eq("played to its end", s.play(100, false), true);
        long took = System.currentTimeMillis() - t0;
        Check.eq("play returned within 5 s (" + took + " ms)", took < 5000, true);
        Check.eq("no-wait play", s.play(50, true), true);
        s.stop();
        s.release();
        s.release(); // nothing left: nothing to do
        s.stop();
        // A holder made again lets its earlier sound go: 600 sounds of 200 KB in turn fit.
        byte[] big = wav(8000, 100000);
        Sound again = new Sound();
        int made = 0;
        for (int i = 0; i < 600; i++)
            made += again.create(big, big.length) == 1 ? 1 : 0;
        again.release();
        Check.eq("sounds made again and again", made, 600);
    }

    static void events() throws Exception {
        final AudioEvents e = new AudioEvents();
        Check.eq("semaphores made", e.initEvents(), true);
        Check.eq("signal", e.signalEvent(0), true);
        final boolean[] result = {true};
        Thread waiter = new Thread() {
            public void run() {
                result[0] = e.waitEvent();
            }
        };
        waiter.start();
        Thread.sleep(200);
        waiter.interrupt();
        waiter.join(5000);
        Check.eq("an interrupted wait answers false", result[0], false);
        Check.eq("signal without semaphores", e.signalEvent(0), true);
        Check.eq("wait without semaphores", e.waitEvent(), false);
        Check.eq("semaphores made again", e.initEvents(), true);
        Check.eq("closed", e.signalEvent(1), true);
        Check.eq("wait after the close", e.waitEvent(), false);
    }

    static void tones() throws Exception {
        Tone t = new Tone();
        boolean started = t.play(1000, 500, 100);
        Check.eq("a tone plays while started", t.playing(), started);
        t.stop();
        Check.eq("stopped", t.playing(), false);
        t.stop(); // nothing to stop
        Tone short_ = new Tone();
        if (short_.play(1000, 20, 100)) {
            for (int i = 0; i < 100 && short_.playing(); i++)
                Thread.sleep(20);
            Check.eq("a short tone ends by itself", short_.playing(), false);
        }
        Tone.dtmfKey('5', 100);
        Tone.dtmfStart(3, 100);
        Tone.dtmfKey('x', 100);
        Tone.dtmfStop();
        Tone.dtmfStop();
    }

    static void settings() {
        AudioControl a = new AudioControl();
        AudioControl.setAudioState(1, 2, true, 3);
        a.setKeySoundMode(1);
        a.setKeySoundVolume(50);
        a.setKeySoundsOn(true);
        a.nop1();
        a.nop2(7);
        a.setVibrationOn(false);
        Check.eq("no vibration while switched off", Vibrator.vibrate(100), 0);
        a.setVibrationOn(true);
        Vibrator.stop();
    }

    public static void main(String[] args) throws Exception {
        sounds();
        events();
        tones();
        settings();
        Check.done();
    }
}
