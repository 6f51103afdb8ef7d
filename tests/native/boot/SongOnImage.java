import com.veltra.audio.SongEvents;
import com.veltra.audio.SongPlayer;
import java.io.FileInputStream;

/**
 * Run from the application table of the booted image: reads the MIDI file the test put on the
 * SD card, loads it as a song with the image's soundbank, and plays it to its end, which the
 * song's mailbox reports.
 */
public class SongOnImage {
    public static void main(String[] args) throws Exception {
        Thread.sleep(1000);
        FileInputStream in = new FileInputStream("/sd/song.mid");
        byte[] file = new byte[in.available()];
        int n = 0;
        while (n < file.length) {
            int got = in.read(file, n, file.length - n);
            if (got < 0)
                break;
            n += got;
        }
        in.close();
        SongPlayer player = new SongPlayer();
        int song = player.loadSong(file, n);
        System.out.println("song: loaded " + (song != 0) + " duration-us "
                           + player.getDurationMicros(song));
        System.out.println("song: ready");
        Thread.sleep(3000); // the test starts the playback file meanwhile
        player.startSong(song);
        long t0 = System.currentTimeMillis();
        boolean end = false;
        while (!end && System.currentTimeMillis() - t0 < 20000) {
            SongEvents.Event e = player.events().take(200);
            end = e != null && e.type == SongEvents.SONG_END;
        }
        System.out.println("song: ended " + end + " after " + (System.currentTimeMillis() - t0));
        player.destroySong(song);
        player.closeSoundbank();
        Thread.sleep(500);
        System.out.println("song: done");
    }
}
