import com.veltra.audio.AudioControl;
import com.veltra.media.Player;
import com.veltra.media.Recorder;

/**
 * Run from the application table of the booted image: the player natives play a WAV from the
 * card twice (from the start, then from a media time set before starting), and the recorder
 * natives record 2 s of the capture to the card. Each step prints "media: WHAT VALUE"; before a
 * play it prints "media: cue NAME" and waits 1 s, in which the test points the audio model's
 * playback at a WAV of its own, and after it "media: NAME silence" and waits 1 s, in which the
 * test ends that WAV.
 */
public class MediaOnImage {
    static void say(String what, Object value) {
        System.out.println("media: " + what + " " + value);
    }

    static void say(String what, long value) {
        say(what, new Long(value));
    }

    static void cue(String name) throws InterruptedException {
        say("cue", name);
        Thread.sleep(1000);
    }

    /** Plays the clip, from seekUs when it is not negative; says what happened. */
    static void play(String name, long seekUs) throws InterruptedException {
        Player p = new Player("cf0/tone.wav", Player.KIND_WAV);
        say(name + " open", p.open());
        say(name + " engine", String.valueOf(p.hasEngineThread()));
        say(name + " duration", p.getDuration());
        say(name + " prefetch", p.prefetch());
        if (seekUs >= 0) say(name + " seek", p.setMediaTime(seekUs));
        PlayerEvents events = new PlayerEvents(p);
        events.start();
        cue(name);
        say(name + " start", p.start());
        Thread.sleep(1500);
        say(name + " time", p.getMediaTime()); // 1.5 s after the start (reported each second)
        say(name + " ended", String.valueOf(events.awaitEnd(15000)));
        Thread.sleep(500); // the last buffers play out
        say(name + " silence", "");
        Thread.sleep(1000); // the test ends its playback WAV while the stream still runs
        p.stop();
        p.close();
        p.postCloseEvent();
        events.join(5000);
        p.destroy(0);
        say(name + " events", events.codes);
        say(name + " engine after", String.valueOf(p.hasEngineThread()));
    }

    public static void main(String[] args) throws Exception {
        play("whole", -1);
        play("seek", 1000000);

        AudioControl.setAudioState(3, 0, false, 80);
        Recorder r = new Recorder("cf0/rec.amr", true, false);
        say("rec open", r.open());
        say("rec engine", String.valueOf(r.hasEngineThread()));
        say("rec locator", r.applyLocator());
        say("rec start", r.start());
        Thread.sleep(2000);
        say("rec stop", r.stop());
        say("rec time", r.getTime());
        r.close(0);
        r.postCloseEvent();
        r.destroy(0);
        say("rec engine after", String.valueOf(r.hasEngineThread()));
        say("done", "");
    }
}
