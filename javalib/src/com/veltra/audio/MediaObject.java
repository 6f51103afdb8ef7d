package com.veltra.audio;

import com.veltra.media.PeerChannel;

/**
 * A media object of the media framework: the kernel thread running its engine (set by the
 * framework), the lock word that guards it, and the two peer channels through which its media
 * threads hand work to Java peer threads (files only Java reaches, the network's approvals and
 * host lookups). A channel left null makes those requests fail.
 */
public class MediaObject {
    private int engineThread;       // 0
    private int lock;               // 1
    protected PeerChannel fileChannel;    // 2
    protected PeerChannel networkChannel; // 3

    /** The channels the media threads of this object use from the next engine on. */
    public void setPeerChannels(PeerChannel files, PeerChannel network) {
        fileChannel = files;
        networkChannel = network;
    }

    /** Whether a media engine thread runs for this object now. */
    public boolean hasEngineThread() { return engineThread != 0; }

    public native void createLock();
    public native void freeLock();
    /** Raises the engine thread to the priority of playing media. */
    public native void raiseThreadPriority();
    /** Lowers the engine thread back to an idle media's priority. */
    public native void lowerThreadPriority();
    public native void nop();
    /** The media clock in microseconds. */
    public static native long timeMicros();
}
