package com.veltra.os;

/** The IrDA event object: 1 while the IrDA stack runs with its IrOBEX port open, else 0. */
public final class IrDA {
    private IrDA() {}

    public static native IrDA createInstance();
    public static native int getState();
}
