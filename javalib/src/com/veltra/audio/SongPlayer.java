package com.veltra.audio;

/**
 * MIDI songs played by the sound engine with the soundbank's instruments. A song is a handle
 * made by {@link #loadSong} (from the bytes of a standard MIDI file) or {@link #newLiveSong}
 * (played only by the events sent to it); its events reach {@link #events}. Times of the event
 * methods are engine microseconds: a negative time sends the event at once, 0 queues it for
 * now.
 */
public class SongPlayer {
    // The soundbank, opened by the first load.
    private int soundbank;
    private final SongEvents events = new SongEvents();

    /** The mailbox of this player's songs. */
    public SongEvents events() {
        return events;
    }

    /** A song of the first length bytes of data, or 0. */
    public native int loadSong(byte[] data, int length);
    public native void destroySong(int song);
    public native void startSong(int song);
    public native void pauseSong(int song);
    public native void resumeSong(int song);
    /** Reports the song's changes of this controller (0 to 127) as events. */
    public native void watchController(int song, int controller);

    public native long getPositionTicks(int song);
    /** Seeks to the tick; the position reached. */
    public native long seekTicks(int song, long ticks);
    public native long getPositionMicros(int song);
    public native long seekMicros(int song, long micros);
    public native long getDurationTicks(int song);
    public native long getDurationMicros(int song);

    public native int getBpm(int song);
    public native int setBpm(int song, int bpm);
    /** Microseconds per quarter note. */
    public native int getTempo(int song);
    public native int setTempo(int song, int micros);
    public native float getTempoFactor(int song);
    public native float setTempoFactor(int song, float factor);
    /** The song volume, 0 to 635 (127 as written). */
    public native int setVolume(int song, int volume);
    public native int getVolume(int song);

    public native int setChannelSolo(int song, int channel, boolean on);
    public native int getChannelSolo(int song, int channel);
    public native int setChannelMute(int song, int channel, boolean on);
    public native void setTrackMute(int song, int track, boolean on);
    public native int getTrackMute(int song, int track);
    public native void setTrackSolo(int song, int track, boolean on);
    public native int getTrackSolo(int song, int track);

    public native int getController(int song, int channel, int controller);
    /** LSB + 128 x MSB. */
    public native int getPitchBend(int song, int channel);
    public native void resetChannel(int song, int channel);

    public native void noteOn(int song, int channel, int note, int velocity, long time);
    public native void noteOff(int song, int channel, int note, int velocity, long time);
    public native void controlChange(int song, int channel, int controller, int value, long time);
    public native void programChange(int song, int channel, int program, long time);
    public native void bankProgramChange(int song, int channel, int bank, int program, long time);
    public native void pitchBend(int song, int channel, int lsb, int msb, long time);
    public native void allNotesOff(int song, int channel, long time);

    /**
     * The song's events reach the engine's synthesiser for this client (a song starts with the
     * engine's own, client 0); nothing changes when the client has one already.
     */
    public native void addReceiver(int song, int client);
    /** The client's synthesiser leaves the song: its events no longer sound through it. */
    public native void removeReceiver(int song, int client);

    /** "t": the song's track name, "c": its rights notice; null when absent. */
    public native byte[] getSongText(int song, String kind);

    /** A song played only by the events sent to it, or 0. */
    public static native int newLiveSong(int userValue);
    /** Starts a live song with every instrument of the soundbank; false when it cannot start. */
    public native boolean startLiveSong(int song);
    public native void closeSoundbank();

    public static native void setSystemFlag();
    public static native int getSystemFlag();
}
