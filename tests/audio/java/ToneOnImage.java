import com.veltra.audio.Tone;
import com.veltra.core.Platform;
import com.veltra.os.input.InputEvent;
import com.veltra.os.input.KeyListener;

/**
 * Run from the application table of the booted image: each press of the select key (0xE0A5,
 * which has no DTMF tone) plays a 1000 Hz tone of 400 ms through the tone natives and prints
 * "tone: 1000 Hz started" (or "... not started").
 */
public class ToneOnImage implements KeyListener {
    // The playing tone's peer stays reachable while the tone plays.
    static Tone tone;

    public static void main(String[] args) throws InterruptedException {
        Platform.current.input().addKeyListener(new ToneOnImage());
        System.out.println("tone: ready");
        for (;;)
            Thread.sleep(60000);
    }

    public void input(InputEvent e) {
        if (e.getType() != InputEvent.KEY_PRESS || e.getKeyCode() != 0xE0A5) return;
        tone = new Tone();
        System.out.println("tone: 1000 Hz " + (tone.play(1000, 400, 100) ? "started" : "not started"));
    }
}
