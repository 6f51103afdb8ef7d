package com.veltra.svc.klvn;

/**
 * A fetch through the browser suite's network stack (its proxies, gateway and cache): the
 * natives issue it; the suite's notifications come back through the wsp methods, which keep
 * what they got. The first six fields are read and written by the natives in this order.
 */
public class WSPRequest {
    public String url;
    public int cacheFlag;      // 0: the suite's cache may answer
    public byte[] body;        // null: none
    public int bodyLength;
    public String proxyName;   // null: the default proxy
    private int fNative;       // the suite's request id, 0 without one

    private int fStatus = -1;
    private String fHeaders;
    private final java.io.ByteArrayOutputStream fData = new java.io.ByteArrayOutputStream();
    private boolean fEnded;
    private int fErrorCode = -1;
    private byte[] fErrorBody;
    private int fCalls;

    public WSPRequest(String url, int cacheFlag, byte[] body, String proxyName) {
        this.url = url;
        this.cacheFlag = cacheFlag;
        this.body = body;
        this.bodyLength = body == null ? 0 : body.length;
        this.proxyName = proxyName;
    }

    /** Issues the request with the method and headers; true when the suite took it. */
    public native boolean start(String method, String[] names, String[] values);

    /** Stops the traffic and releases the suite's request. */
    public native void cancel();

    /** Stops the traffic only; a later cancel releases the request. */
    public native void abort();

    public int nativeRequest() {
        return fNative;
    }

    public synchronized void wspResponseStart(int status, String headers) {
        fCalls++;
        fStatus = status;
        fHeaders = headers;
    }

    public synchronized void wspResponseData(NativeBuffer data) {
        fCalls++;
        byte[] b = new byte[data.size()];
        if (data.copyToArray(b, 0, 0, b.length)) fData.write(b, 0, b.length);
    }

    public synchronized void wspResponseEnd() {
        fCalls++;
        fEnded = true;
    }

    public synchronized void wspResponseError(int code, String headers, byte[] body) {
        fCalls++;
        fErrorCode = code;
        fHeaders = headers;
        fErrorBody = body;
    }

    public synchronized int calls() {
        return fCalls;
    }

    public synchronized int status() {
        return fStatus;
    }

    public synchronized String headers() {
        return fHeaders;
    }

    public synchronized byte[] data() {
        return fData.toByteArray();
    }

    public synchronized boolean ended() {
        return fEnded;
    }

    public synchronized int errorCode() {
        return fErrorCode;
    }

    public synchronized byte[] errorBody() {
        return fErrorBody;
    }
}
