package com.veltra.grl;

/** The colour model of an indexed picture: its ARGB colour map and transparent index (-1 none). */
final class Palette {
    int[] colours;   // 0
    int unused1;
    int transparent; // 2

    Palette(int[] colours, int transparent) {
        this.colours = colours;
        this.transparent = transparent;
    }
}
