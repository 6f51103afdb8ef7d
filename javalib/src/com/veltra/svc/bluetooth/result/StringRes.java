package com.veltra.svc.bluetooth.result;

import com.veltra.svc.bluetooth.BCC;
import com.veltra.svc.bluetooth.BluetoothResult;

/** A result carrying a text. */
public class StringRes extends BluetoothResult {
    public final String text;

    public StringRes(BCC control, int status, String text) {
        super(control, status);
        this.text = text;
    }
}
