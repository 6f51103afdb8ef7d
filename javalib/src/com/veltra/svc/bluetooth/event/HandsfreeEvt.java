package com.veltra.svc.bluetooth.event;

import com.veltra.svc.bluetooth.BluetoothEvent;
import com.veltra.svc.bluetooth.UpStrChannel;

/**
 * An event of the hands-free audio gateway. record is the gateway record's identifier where the
 * event carries it. Codes: 0x50001 a unit connected (address), 0x50002 the service-level
 * connection is up, 0x50003 the audio connection released, 0x50004 the call answered, 0x50005
 * the unit disconnected, 0x50006 and 0x50007 the speaker and microphone gain (value), 0x50008
 * hang-up, 0x50009 the audio connection up, 0x5000a a DTMF tone, 0x5000b a call-hold command,
 * 0x5000c voice recognition (value), 0x50010 a command text, 0x50011 a number to dial (text),
 * 0x50012 redial, 0x50013 a memory location to dial (text).
 */
public class HandsfreeEvt extends BluetoothEvent {
    public final int value;
    public final int record;
    /** The unit's address text (0x50001) or the event's text; null for the others. */
    public final String text;

    public HandsfreeEvt(UpStrChannel channel, int code, int value) {
        super(channel, code);
        this.record = 0;
        this.value = value;
        this.text = null;
    }

    public HandsfreeEvt(UpStrChannel channel, int code, int record, int value) {
        super(channel, code);
        this.record = record;
        this.value = value;
        this.text = null;
    }

    public HandsfreeEvt(UpStrChannel channel, int code, int value, String text) {
        super(channel, code);
        this.record = 0;
        this.value = value;
        this.text = text;
    }

    public HandsfreeEvt(UpStrChannel channel, int code, int value, int record, String address) {
        super(channel, code);
        this.record = record;
        this.value = value;
        this.text = address;
    }
}
