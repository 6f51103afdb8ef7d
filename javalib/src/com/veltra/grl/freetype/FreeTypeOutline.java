package com.veltra.grl.freetype;

/**
 * A shape for FreeTypeRaster: contours of points in 26.6 units (x, y pairs, y pointing up),
 * FreeType's point tags and the index of each contour's last point.
 */
public class FreeTypeOutline {
    int spare0;     // 0
    int spare1;     // 1
    int spare2;     // 2
    int contours;   // 3: the number of contours (low 16 bits)
    int points;     // 4: the number of points (low 16 bits)
    int spare5;     // 5
    int[] xy;       // 6
    byte[] tags;    // 7
    short[] ends;   // 8
    int flags;      // 9: FreeType's outline flags

    public FreeTypeOutline(int[] xy, byte[] tags, short[] ends, int flags) {
        this.xy = xy;
        this.tags = tags;
        this.ends = ends;
        this.points = tags == null ? 0 : tags.length;
        this.contours = ends == null ? 0 : ends.length;
        this.flags = flags;
    }

    public void setCounts(int contours, int points) {
        this.contours = contours;
        this.points = points;
    }

    public int[] getPoints() {
        return xy;
    }
}
