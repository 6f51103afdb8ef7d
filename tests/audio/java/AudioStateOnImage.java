import com.veltra.audio.AudioControl;
import com.veltra.core.Platform;
import com.veltra.os.OsEvent;
import com.veltra.os.OsEventListener;

/**
 * Run from the application table of the booted image: asks the audio driver for path state 0
 * (setting 3, the Bluetooth headset output, flag off, value 60), says so, waits until a headset
 * comes in (the test plugs one through the control socket after it has read the audio model),
 * then asks for state 2 (setting 2, the loudspeaker, flag on, value 90) and says so. Each line
 * is "audiostate: ...". The listener runs on the system process's event thread, which sees the
 * program's objects but statics of its own: the headset state is a field of an object both hold.
 */
public class AudioStateOnImage implements OsEventListener {
    private int headset = -1;

    static void say(String s) {
        System.out.println("audiostate: " + s);
    }

    public synchronized void osEvent(OsEvent e) {
        if (!"headsetConnected".equals(e.event)) return;
        headset = e.number;
        notifyAll();
    }

    synchronized void awaitHeadset() throws InterruptedException {
        while (headset != 1) wait();
    }

    public static void main(String[] args) {
        try {
            AudioStateOnImage program = new AudioStateOnImage();
            Platform.current.osEvents().addListener("AudioEvent", program);
            AudioControl.setAudioState(0, 3, false, 60);
            say("state 0 set");
            program.awaitHeadset();
            AudioControl.setAudioState(2, 2, true, 90);
            say("state 2 set");
        } catch (Throwable t) {
            say("failed " + t);
        }
    }
}
