package com.veltra.grl;

/** The colour model of a 16- or 32-bit picture: its transparent value, -1 for none. */
final class ColourKey {
    int key;     // 0
    int unused1;
    int unused2 = -1;

    ColourKey(int key) { this.key = key; }
}
