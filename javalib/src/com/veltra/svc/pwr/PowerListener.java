package com.veltra.svc.pwr;

public interface PowerListener {
    /** The record changed (its change flags say what). */
    void powerChanged(PowerStatusData status);
}
