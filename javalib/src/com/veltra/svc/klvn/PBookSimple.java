package com.veltra.svc.klvn;

import java.util.Vector;

/**
 * The phone book as the browser's telephony links write it: open, write
 * entries of a number and a name, close. A write answers 0 when stored, 1 when
 * the book is not open, 2 for a number that is empty or holds other than
 * digits, "+", "*", "#" and "p", 3 when the book is full, 4 for a name longer
 * than {@link #NAME_MAX} characters.
 */
public final class PBookSimple {
    public static final int CAPACITY = 200;
    public static final int NAME_MAX = 40;

    private static PBookSimple sInstance;

    private final Vector fNumbers = new Vector();
    private final Vector fNames = new Vector();
    private boolean fOpen;

    private PBookSimple() {
    }

    public static synchronized PBookSimple getInstance() {
        if (sInstance == null) sInstance = new PBookSimple();
        return sInstance;
    }

    public synchronized int openAddrBook() {
        fOpen = true;
        return 0;
    }

    public synchronized void closeAddrBook() {
        fOpen = false;
    }

    public synchronized int wtaiAddrBookWrite(String number, String name) {
        if (!fOpen) return 1;
        if (number == null || number.length() == 0) return 2;
        for (int i = 0; i < number.length(); i++) {
            char c = number.charAt(i);
            if ((c < '0' || c > '9') && "+*#p".indexOf(c) < 0) return 2;
        }
        if (fNumbers.size() >= CAPACITY) return 3;
        if (name != null && name.length() > NAME_MAX) return 4;
        fNumbers.addElement(number);
        fNames.addElement(name == null ? "" : name);
        return 0;
    }

    public synchronized int size() {
        return fNumbers.size();
    }

    public synchronized String numberAt(int i) {
        return (String) fNumbers.elementAt(i);
    }

    public synchronized String nameAt(int i) {
        return (String) fNames.elementAt(i);
    }
}
