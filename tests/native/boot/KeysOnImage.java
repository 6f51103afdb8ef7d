import com.veltra.core.Platform;
import com.veltra.os.input.InputEvent;
import com.veltra.os.input.InputQueue;
import com.veltra.os.input.InputThread;
import com.veltra.os.input.KeyListener;

/**
 * Run from the application table: every key event that the platform's input thread reads from
 * the system input queue, as the Java event object holds it (type, key code, character, whether
 * it has a time), and the key code that the queue's own remap pairs give it.
 */
public class KeysOnImage {
    static String hex(int v) {
        return "0x" + Integer.toHexString(v);
    }

    public static void main(String[] args) {
        InputThread input = Platform.current.input();
        final InputQueue queue = input.queue();
        input.addKeyListener(new KeyListener() {
            public void input(InputEvent e) {
                String line = "keys: " + e.getType() + " code " + hex(e.getKeyCode()) + " char "
                    + hex(e.getCharacter()) + " timed " + (e.getTime() != 0);
                queue.remap(e, null);
                System.out.println(line + " remapped " + hex(e.getKeyCode()));
            }
        });
        char[] pairs = queue.remapTable();
        System.out.println("keys: listening, " + pairs.length / 2 + " remap pairs, first "
                           + hex(pairs[0]) + " to " + hex(pairs[1]));
    }
}
