package com.veltra.svc.bluetooth.result;

import com.veltra.svc.bluetooth.BCC;
import com.veltra.svc.bluetooth.BluetoothResult;

/** A result carrying an object (a device, a class of device). */
public class ObjectRes extends BluetoothResult {
    public final Object object;

    public ObjectRes(BCC control, int status, Object object) { this(control, status, 0, object); }

    public ObjectRes(BCC control, int status, int value, Object object) {
        super(control, status, value);
        this.object = object;
    }
}
