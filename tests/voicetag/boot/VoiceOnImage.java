import com.veltra.audio.AudioControl;
import com.veltra.voice.VoiceTag;
import java.io.IOException;

/**
 * Run from the application table of the booted image: voice tags over the audio model's
 * capture. Before each listening run the program prints "voice: listen NAME" and waits 2 s, in
 * which the test hands the capture WAV NAME to the audio model; every result is a line
 * "voice: WHAT VALUE".
 */
public class VoiceOnImage {
    static void say(String what, Object value) {
        System.out.println("voice: " + what + " " + value);
    }

    static void cue(String name) throws InterruptedException {
        say("listen", name);
        Thread.sleep(2000);
    }

    static void record(VoiceTag v, String name) throws InterruptedException {
        cue(name);
        try {
            v.record(3);
            say("record " + name, "ok");
        } catch (IOException e) {
            say("record " + name, "IOException " + e.getMessage());
        }
    }

    static byte[] train(VoiceTag v, String name) {
        try {
            byte[] t = v.train();
            say("train " + name, new Integer(t.length));
            return t;
        } catch (IOException e) {
            say("train " + name, "IOException " + e.getMessage());
            return null;
        }
    }

    static void match(VoiceTag v, String name) throws InterruptedException {
        cue(name);
        try {
            say("match " + name, v.match(3));
        } catch (IOException e) {
            say("match " + name, "IOException " + e.getMessage());
        }
    }

    public static void main(String[] args) throws Exception {
        AudioControl.setAudioState(3, 0, false, 80);
        VoiceTag v = new VoiceTag(), other = new VoiceTag();
        say("open", v.open() + " " + other.open());
        other.close();
        say("not the owner", (other.train() == null) + " " + (other.match(1) == null));
        say("ready", "");
        match(v, "silence");
        match(v, "a1");
        record(v, "a1");
        record(v, "b1");
        say("dissimilar", train(v, "mixed") == null ? "refused" : "trained");
        record(v, "a1");
        record(v, "a2");
        byte[] alpha = train(v, "alpha");
        say("add alpha", new Boolean(VoiceTag.addTag("alpha", alpha)));
        record(v, "b1");
        record(v, "b2");
        byte[] bravo = train(v, "bravo");
        say("add bravo", new Boolean(VoiceTag.addTag("bravo", bravo)));
        match(v, "a3");
        match(v, "b3");
        match(v, "c1");
        // Replacing a tag keeps one record; refusals change nothing.
        say("replace alpha", new Boolean(VoiceTag.addTag("alpha", alpha)));
        say("short template", new Boolean(VoiceTag.addTag("short", new byte[182])));
        StringBuffer longName = new StringBuffer();
        for (int i = 0; i < 64; i++) longName.append('n');
        say("long name", new Boolean(VoiceTag.addTag(longName.toString(), alpha)));
        say("delete bravo", VoiceTag.deleteTag("bravo") + " " + VoiceTag.deleteTag("bravo"));
        VoiceTag.listTags();
        match(v, "b3");
        // The raw capture, taken twice before it is played.
        cue("tone");
        say("capture", VoiceTag.capture() + " " + VoiceTag.capture());
        say("play", "");
        VoiceTag.playCapture();
        Thread.sleep(5000);
        v.close();
        say("reopened", new Boolean(other.open()));
        other.close();
        say("done", "");
    }
}
