package com.veltra.svc.bluetooth;

/** The outcome of a synchronous Bluetooth call: its status (0 success) and value. */
public class BluetoothResult {
    public static final int OK = 0;
    public static final int FAILED = 8;
    public static final int NO_RECORD = 0x7ffffffe;
    public static final int STACK_ERROR = 0x7ffffffd;
    public static final int L2CAP_NOT_STARTED = 0xcc01;
    public static final int L2CAP_REFUSED = 0xcc02;

    public final BCC control;
    public final int status;
    public final int value;

    public BluetoothResult(BCC control, int status) { this(control, status, 0); }

    public BluetoothResult(BCC control, int status, int value) {
        this.control = control;
        this.status = status;
        this.value = value;
    }

    public boolean ok() { return status == OK; }
}
