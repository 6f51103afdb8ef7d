package com.veltra.svc.bluetooth.result;

import com.veltra.svc.bluetooth.BCC;
import com.veltra.svc.bluetooth.BluetoothResult;
import javax.bluetooth.RemoteDevice;

/** The outcome of an L2CAP connect or accept: the reason of a refusal and the two MTUs. */
public class L2CAPRes extends BluetoothResult {
    public final int reason;
    public final int outMtu;
    public final int inMtu;
    public final RemoteDevice device;

    public L2CAPRes(BCC control, int status, int reason, int outMtu, int inMtu) {
        this(control, status, reason, outMtu, inMtu, null);
    }

    public L2CAPRes(BCC control, int status, int reason, int outMtu, int inMtu, RemoteDevice device) {
        super(control, status);
        this.reason = reason;
        this.outMtu = outMtu;
        this.inMtu = inMtu;
        this.device = device;
    }
}
