package com.veltra.media;

/**
 * A channel through which media threads hand work to a Java peer thread: files of kinds only
 * Java reaches, approval of network endpoints and host-name lookups. A media object holds one
 * channel for files and one for the network. The peer thread loops on {@link #awaitRequest},
 * looks at {@link #operation} and the arguments, and answers with {@link #reply} (the network
 * channel's result, or a file operation's answer) or {@link #replyArray} (a lookup's addresses,
 * or the bytes a read gives). Every request must be answered; the media thread waits until it is.
 */
public final class PeerChannel {
    // The shared record, word for word as the media threads read and write it.
    private int requestSemaphore;
    private int replySemaphore;
    private int operation;
    private int arg1, arg2, arg3, arg4;
    /** The network channel's outcome: 0 approves, an error code refuses. */
    public int result;
    private String name;
    private int answer;
    private int currentFile;
    private int busy;
    // Not shared: the array of the last answer, kept reachable while the media thread reads it,
    // and whether a request waits for its answer.
    private Object answerArray;
    private boolean pending;

    // File channel operations.
    public static final int FILE_OPEN = 2, FILE_CLOSE = 3, FILE_READ = 4, FILE_WRITE = 5,
            FILE_SEEK = 6, FILE_TELL = 7, FILE_FLUSH = 8, FILE_EOF = 9;
    // Network channel operations.
    public static final int NET_CLOSE = 2, NET_CONNECT = 5, NET_DELIVER = 8, NET_UDP_CONNECT = 13,
            NET_BIND = 16, NET_LOOKUP = 128;

    public PeerChannel() {
        if (!open0()) throw new OutOfMemoryError("peer channel");
    }

    /** Waits for the next request; false when the wait was interrupted. */
    public native boolean awaitRequest();

    /** Answers the request with value (a file operation's answer; the network's is {@link #result}). */
    public native void reply(int value);

    /** Answers with an array: the int addresses of a lookup, or the bytes a read gives. */
    public native void replyArray(Object array);

    /** The operation of the request. */
    public int operation() {
        return operation;
    }

    /** Argument 1 to 3 of the request (the network's socket, address and port; a seek's offset and whence). */
    public int argument(int index) {
        return index == 1 ? arg1 : index == 2 ? arg2 : index == 3 ? arg3 : index == 4 ? arg4 : 0;
    }

    /** The host name of a lookup. */
    public String hostName() {
        return name;
    }

    /** The path of a file open, or null outside one. */
    public native String path();

    /** The mode of a file open ("r", "w+", ...), or null outside one. */
    public native String mode();

    /** The bytes of a file write, or null outside one. */
    public native byte[] written();

    /** For a file read: how many bytes the media thread asks for (0 outside one). */
    public int wanted() {
        return operation == FILE_READ && pending ? arg2 * arg3 : 0;
    }

    /** True while the channel accepts no new file open. */
    public boolean busy() {
        return busy != 0;
    }

    private native boolean open0();

    /** Gives the channel's two kernel semaphores back. */
    protected native void finalize();
}
