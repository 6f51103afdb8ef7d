import com.veltra.audio.MediaObject;
import com.veltra.audio.SongEvents;
import com.veltra.audio.SongPlayer;

/**
 * The song natives on jrun's handset with its audio path and the image's soundbank: a MIDI file
 * built here (printed in hex for an independent parse) is loaded, measured, played to its end
 * with its texts and a watched controller reported through the mailbox, sought, controlled, and
 * a live song is played by events. With the argument "nobank" there is no soundbank: nothing
 * loads. The playback is checked outside (two tones of 1 s each, 440 and 880 Hz).
 */
public class SongNativesTest {
    static final byte[] LONG_TEXT = new byte[200];

    static void vlq(java.io.ByteArrayOutputStream o, int v) {
        int[] b = new int[5];
        int n = 0;
        do {
            b[n++] = v & 0x7F;
            v >>>= 7;
        } while (v != 0);
        while (n > 1)
            o.write(b[--n] | 0x80);
        o.write(b[0]);
    }

    static void meta(java.io.ByteArrayOutputStream o, int delta, int type, byte[] data) {
        vlq(o, delta);
        o.write(0xFF);
        o.write(type);
        vlq(o, data.length);
        o.write(data, 0, data.length);
    }

    static void be(java.io.ByteArrayOutputStream o, int v, int bytes) {
        for (int i = bytes - 1; i >= 0; i--)
            o.write(v >>> (8 * i));
    }

    /** Format 0, 96 ticks a quarter at 120 bpm: A4 for one second, then A5 for one second. */
    static byte[] song() {
        for (int i = 0; i < LONG_TEXT.length; i++)
            LONG_TEXT[i] = (byte) ('a' + i % 26);
        java.io.ByteArrayOutputStream t = new java.io.ByteArrayOutputStream();
        meta(t, 0, 3, "tune".getBytes());
        meta(t, 0, 2, "(c) nobody".getBytes());
        meta(t, 0, 1, LONG_TEXT);
        meta(t, 0, 0x51, new byte[] {0x07, (byte) 0xA1, 0x20});
        int[] events = {0, 0xC0, 0, -1, 0, 0xB0, 7, 100, 0, 0x90, 69, 100, 192, 0x80, 69, 0,
                        0, 0x90, 81, 100, 192, 0x80, 81, 0};
        for (int i = 0; i < events.length; i += 4) {
            vlq(t, events[i]);
            t.write(events[i + 1]);
            t.write(events[i + 2]);
            if (events[i + 3] >= 0)
                t.write(events[i + 3]);
        }
        meta(t, 0, 0x2F, new byte[0]);
        byte[] track = t.toByteArray();
        java.io.ByteArrayOutputStream f = new java.io.ByteArrayOutputStream();
        f.write('M'); f.write('T'); f.write('h'); f.write('d');
        be(f, 6, 4);
        be(f, 0, 2);
        be(f, 1, 2);
        be(f, 96, 2);
        f.write('M'); f.write('T'); f.write('r'); f.write('k');
        be(f, track.length, 4);
        f.write(track, 0, track.length);
        return f.toByteArray();
    }

    static String hex(byte[] b) {
        StringBuffer s = new StringBuffer();
        for (int i = 0; i < b.length; i++) {
            s.append(Character.forDigit((b[i] >> 4) & 15, 16));
            s.append(Character.forDigit(b[i] & 15, 16));
        }
        return s.toString();
    }

    static String text(byte[] b) {
        return b == null ? null : new String(b);
    }

    static void refused(SongPlayer p, byte[] file) {
        Check.eq("a length past the array", p.loadSong(file, file.length + 1), 0);
        Check.eq("a negative length", p.loadSong(file, -1), 0);
        Check.eq("a null array", p.loadSong(null, 10), 0);
        byte[] cut = new byte[20];
        System.arraycopy(file, 0, cut, 0, cut.length);
        Check.eq("a file cut inside its track", p.loadSong(cut, cut.length), 0);
        // Handles the natives never made answer neutrally.
        Check.eq("an unknown song's volume", p.getVolume(0x1234), 0);
        Check.eq("an unknown song's seek", p.seekTicks(0x1234, 10), 0);
        Check.eq("song 0's tempo", p.getTempo(0), 0);
        p.destroySong(0x1234);
        p.startSong(0x1234);
        p.noteOn(0x1234, 0, 60, 100, -1);
    }

    static void settings(SongPlayer p, int s) {
        Check.eq("duration in ticks", p.getDurationTicks(s), 384);
        long us = p.getDurationMicros(s);
        Check.eq("duration 2 s within a slice (" + us + ")", Math.abs(us - 2000000) < 11610, true);
        System.out.println("duration-us " + us);
        Check.eq("track name", text(p.getSongText(s, "t")), "tune");
        Check.eq("rights notice", text(p.getSongText(s, "c")), "(c) nobody");
        Check.eq("another kind", text(p.getSongText(s, "x")), null);
        Check.eq("tempo", p.getTempo(s), 500000);
        Check.eq("bpm", p.getBpm(s), 120);
        Check.eq("bpm 500 changes nothing", p.setBpm(s, 500), 120);
        Check.eq("bpm 60", p.setBpm(s, 60), 60);
        Check.eq("tempo at 60 bpm", p.getTempo(s), 1000000);
        Check.eq("tempo 500000", p.setTempo(s, 500000), 500000);
        Check.eq("tempo factor 2", p.setTempoFactor(s, 2.0f) == 2.0f, true);
        Check.eq("tempo factor read back", p.getTempoFactor(s) == 2.0f, true);
        Check.eq("tempo factor 1", p.setTempoFactor(s, 1.0f) == 1.0f, true);
        Check.eq("volume 100", p.setVolume(s, 100), 100);
        Check.eq("volume cut at 635", p.setVolume(s, 1000), 635);
        Check.eq("volume back", p.setVolume(s, 127), 127);
        Check.eq("track 65 is no track", p.getTrackMute(s, 65), 0);
        p.setTrackMute(s, 65, true);
        Check.eq("track 65 stays unmuted", p.getTrackMute(s, 65), 0);
        p.setTrackMute(s, 3, true);
        Check.eq("track 3 muted", p.getTrackMute(s, 3), 1);
        p.setTrackMute(s, 3, false);
        p.setTrackSolo(s, 64, true);
        Check.eq("track 64 soloed", p.getTrackSolo(s, 64), 1);
        p.setTrackSolo(s, 64, false);
        Check.eq("track 64 unsoloed", p.getTrackSolo(s, 64), 0);
        Check.eq("channel 16 mute accepted, reported as 0", p.setChannelMute(s, 16, true), 0);
        p.setChannelMute(s, 16, false);
        Check.eq("channel 3 solo", p.setChannelSolo(s, 3, true), 1);
        Check.eq("channel 3 solo read", p.getChannelSolo(s, 3), 1);
        Check.eq("channel 3 unsolo", p.setChannelSolo(s, 3, false), 0);
        Check.eq("channel 5 mute", p.setChannelMute(s, 5, true), 1);
        Check.eq("channel 5 unmute", p.setChannelMute(s, 5, false), 0);
    }

    /** The mailbox's events, taken on a thread of their own as a player takes them. */
    static final class Reader extends Thread {
        final SongEvents box;
        final java.util.Vector taken = new java.util.Vector();
        volatile boolean end;

        Reader(SongEvents box) {
            this.box = box;
        }

        public void run() {
            long t0 = System.currentTimeMillis();
            try {
                while (!end && System.currentTimeMillis() - t0 < 10000) {
                    SongEvents.Event e = box.take(100);
                    if (e == null)
                        continue;
                    taken.addElement(e);
                    end = e.type == SongEvents.SONG_END;
                }
            } catch (InterruptedException e) {
            }
        }
    }

    /** Plays the song to its end, collecting the mailbox's events. */
    static void play(SongPlayer p, int s) throws Exception {
        p.watchController(s, 7);
        Reader r = new Reader(p.events());
        r.start();
        long t0 = System.currentTimeMillis();
        p.startSong(s);
        long moving = -1;
        while (!r.end && System.currentTimeMillis() - t0 < 10000) {
            Thread.sleep(50);
            long at = p.getPositionMicros(s);
            if (at > 500000 && moving < 0)
                moving = at;
        }
        r.join(1000);
        boolean name = false, rights = false, cut = false, volume = false, end = r.end;
        for (int k = 0; k < r.taken.size(); k++) {
            SongEvents.Event e = (SongEvents.Event) r.taken.elementAt(k);
            if (e.type == SongEvents.META_TEXT && e.arg1 == 3)
                name = e.arg2 == 4 && new String(e.text).equals("tune") && e.arg3 == 0;
            if (e.type == SongEvents.META_TEXT && e.arg1 == 2)
                rights = new String(e.text).equals("(c) nobody");
            if (e.type == SongEvents.META_TEXT && e.arg1 == 1) {
                cut = e.arg2 == 128 && e.text.length == 128;
                for (int i = 0; cut && i < 128; i++)
                    cut = e.text[i] == LONG_TEXT[i];
            }
            if (e.type == SongEvents.CONTROLLER)
                volume = e.arg1 == 0 && e.arg2 == 0 && e.arg3 == 7 && e.arg4 == 100;
        }
        Check.eq("events taken in order, the end last", r.taken.size() == 5
                 && ((SongEvents.Event) r.taken.lastElement()).type == SongEvents.SONG_END, true);
        long took = System.currentTimeMillis() - t0;
        Check.eq("track name event", name, true);
        Check.eq("rights notice event", rights, true);
        Check.eq("a 200-byte text arrives as 128 bytes", cut, true);
        Check.eq("watched controller event", volume, true);
        Check.eq("song end event", end, true);
        Check.eq("played for about 2 s (" + took + " ms)", took > 1800 && took < 4000, true);
        Check.eq("the position moved on while playing", moving > 500000, true);
        Check.eq("controller 7 as the song set it", p.getController(s, 0, 7), 100);
        Check.eq("position of an ended song", p.getPositionMicros(s), 0);
    }

    /** Duration while playing leaves the song where it is; seeks inside and beyond the song. */
    static void seeking(SongPlayer p, int s) throws Exception {
        p.startSong(s);
        Thread.sleep(300);
        long before = p.getPositionMicros(s);
        p.getDurationMicros(s);
        long after = p.getPositionMicros(s);
        Check.eq("measuring keeps the position (" + before + ", " + after + ")",
                 after >= before && after < before + 200000, true);
        long at = p.seekMicros(s, 1000000);
        Check.eq("seek to 1 s within a slice (" + at + ")", Math.abs(at - 1000000) <= 11610, true);
        long ticks = p.seekTicks(s, 300);
        Check.eq("seek to tick 300 (" + ticks + ")", ticks >= 300 && ticks < 304, true);
        long stay = p.seekMicros(s, 9000000);
        Check.eq("a seek beyond the end keeps the position (" + stay + ")",
                 stay >= ticks * 1000000 / 192 - 20000 && stay < 2000000, true);
        p.resumeSong(s);
        SongEvents.Event e;
        boolean end = false;
        long t0 = System.currentTimeMillis();
        while (!end && System.currentTimeMillis() - t0 < 5000)
            end = (e = p.events().take(100)) != null && e.type == SongEvents.SONG_END;
        Check.eq("the resumed song ends", end, true);
    }

    static void live(SongPlayer p) throws Exception {
        int s = SongPlayer.newLiveSong(77);
        Check.eq("live song made", s != 0, true);
        Check.eq("live song starts", p.startLiveSong(s), true);
        p.controlChange(s, 0, 7, 90, -1);
        Check.eq("a controller sent at once", p.getController(s, 0, 7), 90);
        p.controlChange(s, 0, 7, 50, 0);
        Thread.sleep(100);
        Check.eq("a controller queued for now", p.getController(s, 0, 7), 50);
        p.pitchBend(s, 0, 0x10, 0x50, -1);
        Check.eq("pitch bend", p.getPitchBend(s, 0), 0x10 + 128 * 0x50);
        p.bankProgramChange(s, 1, 0, 80, -1);
        p.noteOn(s, 1, 72, 100, -1);
        Thread.sleep(200);
        p.allNotesOff(s, 1, 0);
        p.removeReceiver(s, 0);
        p.controlChange(s, 0, 7, 20, -1);
        Check.eq("without a receiver the controller stays", p.getController(s, 0, 7), 50);
        p.addReceiver(s, 5);
        p.addReceiver(s, 5);
        p.controlChange(s, 0, 7, 21, -1);
        Check.eq("with client 5's receiver", p.getController(s, 0, 7), 21);
        p.removeReceiver(s, 5);
        p.controlChange(s, 0, 7, 22, -1);
        Check.eq("client 5's receivers removed", p.getController(s, 0, 7), 21);
        p.addReceiver(s, 0);
        p.resetChannel(s, 0);
        Check.eq("pitch bend after the reset", p.getPitchBend(s, 0), 64 * 128);
        Check.eq("the live song plays on (no end event)", p.events().take(200) == null, true);
        p.destroySong(s);
        Check.eq("a destroyed song is unknown", p.getController(s, 0, 7), 0);
    }

    static void media() throws Exception {
        MediaObject m = new MediaObject();
        m.createLock();
        m.raiseThreadPriority(); // no engine thread yet: nothing to change
        m.lowerThreadPriority();
        m.nop();
        long t0 = MediaObject.timeMicros();
        Thread.sleep(50);
        long dt = MediaObject.timeMicros() - t0;
        Check.eq("media clock over 50 ms (" + dt + " us)", dt >= 45000 && dt < 1000000, true);
        m.freeLock();
        m.freeLock();
        m.raiseThreadPriority();
    }

    public static void main(String[] args) throws Exception {
        SongPlayer p = new SongPlayer();
        byte[] file = song();
        if (args.length > 0 && args[0].equals("nobank")) {
            Check.eq("no soundbank: nothing loads", p.loadSong(file, file.length), 0);
            Check.done();
            return;
        }
        System.out.println("midi " + hex(file));
        refused(p, file);
        int s = p.loadSong(file, file.length);
        Check.eq("song loaded", s != 0, true);
        settings(p, s);
        play(p, s);
        seeking(p, s);
        p.destroySong(s);
        Check.eq("a destroyed song answers 0", p.getTempo(s), 0);
        p.closeSoundbank();
        int again = p.loadSong(file, file.length);
        Check.eq("the soundbank opens again", again != 0, true);
        p.destroySong(again);
        live(p);
        Check.eq("system flag", SongPlayer.getSystemFlag(), 0);
        SongPlayer.setSystemFlag();
        Check.eq("system flag set", SongPlayer.getSystemFlag(), 1);
        media();
        Check.done();
    }
}
