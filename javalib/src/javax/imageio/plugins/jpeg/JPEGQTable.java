package javax.imageio.plugins.jpeg;

/**
 * A JPEG quantisation table of 64 entries in natural (row-major) order, with the two example
 * tables of the JPEG standard's annex K and their scaled forms.
 */
public class JPEGQTable {
    private int[] table;

    public static final JPEGQTable K1Luminance = new JPEGQTable(new int[] {
        16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69,
        56, 14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81,
        104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99});
    public static final JPEGQTable K1Div2Luminance = K1Luminance.getScaledInstance(0.5f, true);
    public static final JPEGQTable K2Chrominance = new JPEGQTable(new int[] {
        17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99,
        99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
        99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99});
    public static final JPEGQTable K2Div2Chrominance = K2Chrominance.getScaledInstance(0.5f, true);

    public JPEGQTable(int[] table) {
        if (table == null) throw new IllegalArgumentException("table must not be null.");
        if (table.length != 64) throw new IllegalArgumentException("table.length != 64");
        this.table = (int[]) table.clone();
    }

    public int[] getTable() {
        return (int[]) table.clone();
    }

    /** Every entry times the factor, rounded, kept within 1 and 255 (baseline) or 32767. */
    public JPEGQTable getScaledInstance(float scaleFactor, boolean forceBaseline) {
        int most = forceBaseline ? 255 : 32767;
        int[] t = new int[64];
        for (int i = 0; i < 64; i++) {
            int v = (int) (table[i] * scaleFactor + 0.5f);
            t[i] = v < 1 ? 1 : v > most ? most : v;
        }
        return new JPEGQTable(t);
    }
}
