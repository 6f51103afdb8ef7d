import com.veltra.audio.Sound;
import com.veltra.audio.Tone;

/**
 * Run from the application table of the booted image: a 1 kHz tone of 500 ms, a DTMF key, then
 * a WAV sound of pseudo-random 16-bit frames at 44100 Hz (the generator is the test's own, so
 * that it finds the sound in the audio path's playback by correlation).
 */
public class AudioOnImage {
    static byte[] noiseWav(int frames) {
        byte[] b = new byte[44 + 2 * frames];
        String head = "RIFF    WAVEfmt ";
        for (int i = 0; i < 16; i++) b[i] = (byte) head.charAt(i);
        put(b, 4, b.length - 8, 4);
        put(b, 16, 16, 4);
        put(b, 20, 1, 2);
        put(b, 22, 1, 2);
        put(b, 24, 44100, 4);
        put(b, 28, 88200, 4);
        put(b, 32, 2, 2);
        put(b, 34, 16, 2);
        b[36] = 'd'; b[37] = 'a'; b[38] = 't'; b[39] = 'a';
        put(b, 40, 2 * frames, 4);
        int x = 12345;
        for (int i = 0; i < frames; i++) {
            x = x * 1103515245 + 12345;
            put(b, 44 + 2 * i, ((x >>> 16) & 0x3FFF) - 0x2000, 2);
        }
        return b;
    }

    static void put(byte[] b, int at, int v, int n) {
        for (int i = 0; i < n; i++) b[at + i] = (byte) (v >>> (8 * i));
    }

    static int startDropped(int n) {
        int started = 0;
        for (int i = 0; i < n; i++)
            started += Tone.start(1000, 400, 1, new Tone()) != 0 ? 1 : 0;
        return started;
    }

    /**
     * Peers that the program drops at once while their tones play: once collected, the objects
     * made in their place must stay untouched by the tones' ends.
     */
    static void peers() throws Exception {
        System.out.println("audio: dropped peers' tones " + startDropped(16));
        System.gc();
        System.gc();
        int[][] after = new int[4000][]; // of a peer's size: two words
        for (int i = 0; i < after.length; i++)
            after[i] = new int[2];
        Thread.sleep(1000);
        int touched = 0;
        for (int i = 0; i < after.length; i++)
            if (after[i][0] != 0 || after[i][1] != 0) touched++;
        System.out.println("audio: objects touched " + touched);
    }

    public static void main(String[] args) throws Exception {
        System.out.println("audio: ready");
        Thread.sleep(3000); // the test starts the playback file meanwhile
        System.out.println("audio: tone " + (Tone.start(1000, 500, 100, new Tone()) != 0));
        Thread.sleep(1500);
        Tone.dtmfKey('5', 200);
        Thread.sleep(300);
        Tone.dtmfStop();
        Thread.sleep(500);
        Sound s = new Sound();
        byte[] wav = noiseWav(22050);
        System.out.println("audio: sound " + s.create(wav, wav.length));
        System.out.println("audio: played " + s.play(100, false));
        s.release();
        Thread.sleep(500);
        peers();
        System.out.println("audio: done");
    }
}
