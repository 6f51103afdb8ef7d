package java.util;

/**
 * A vector of bits that grows as bits are set, in 64-bit words. size() is the bits of room in use;
 * length() one past the highest set bit.
 */
public class BitSet implements Cloneable, java.io.Serializable {
    private long[] words;

    public BitSet() { words = new long[1]; }
    public BitSet(int nbits) {
        if (nbits < 0) throw new NegativeArraySizeException("nbits < 0: " + nbits);
        words = new long[(nbits + 63) >>> 6];
    }

    private static void checkIndex(int bitIndex) {
        if (bitIndex < 0) throw new IndexOutOfBoundsException("bitIndex < 0: " + bitIndex);
    }

    private static void checkRange(int from, int to) {
        if (from < 0) throw new IndexOutOfBoundsException("fromIndex < 0: " + from);
        if (to < 0) throw new IndexOutOfBoundsException("toIndex < 0: " + to);
        if (from > to) throw new IndexOutOfBoundsException("fromIndex: " + from + " > toIndex: " + to);
    }

    /** Room for the word holding bit index - 1 of a range's end, or for a single word index. */
    private void room(int wordsNeeded) {
        if (words.length < wordsNeeded) {
            long[] w = new long[Math.max(2 * words.length, wordsNeeded)];
            System.arraycopy(words, 0, w, 0, words.length);
            words = w;
        }
    }

    private static long mask(int from, int to) {
        // bits from..to-1 within one word, 0 <= from < to <= 64
        long high = to == 64 ? -1L : (1L << to) - 1;
        return high & (-1L << from);
    }

    /** Applies op (0 clear, 1 set, 2 flip) to bits from..to-1. */
    private void apply(int from, int to, int op) {
        if (from == to) return;
        if (op != 0) room(((to - 1) >>> 6) + 1);
        int last = Math.min((to - 1) >>> 6, words.length - 1);
        for (int w = from >>> 6; w <= last; w++) {
            int lo = w == from >>> 6 ? from & 63 : 0;
            int hi = w == (to - 1) >>> 6 ? ((to - 1) & 63) + 1 : 64;
            long m = mask(lo, hi);
            if (op == 0) words[w] &= ~m;
            else if (op == 1) words[w] |= m;
            else words[w] ^= m;
        }
    }

    public void flip(int bitIndex) {
        checkIndex(bitIndex);
        room((bitIndex >>> 6) + 1);
        words[bitIndex >>> 6] ^= 1L << bitIndex;
    }
    public void flip(int fromIndex, int toIndex) {
        checkRange(fromIndex, toIndex);
        apply(fromIndex, toIndex, 2);
    }
    public void set(int bitIndex) {
        checkIndex(bitIndex);
        room((bitIndex >>> 6) + 1);
        words[bitIndex >>> 6] |= 1L << bitIndex;
    }
    public void set(int bitIndex, boolean value) {
        if (value) set(bitIndex);
        else clear(bitIndex);
    }
    public void set(int fromIndex, int toIndex) {
        checkRange(fromIndex, toIndex);
        apply(fromIndex, toIndex, 1);
    }
    public void set(int fromIndex, int toIndex, boolean value) {
        if (value) set(fromIndex, toIndex);
        else clear(fromIndex, toIndex);
    }
    public void clear(int bitIndex) {
        checkIndex(bitIndex);
        int w = bitIndex >>> 6;
        if (w < words.length) words[w] &= ~(1L << bitIndex);
    }
    public void clear(int fromIndex, int toIndex) {
        checkRange(fromIndex, toIndex);
        apply(fromIndex, toIndex, 0);
    }
    public void clear() {
        for (int i = 0; i < words.length; i++) words[i] = 0;
    }
    public boolean get(int bitIndex) {
        checkIndex(bitIndex);
        int w = bitIndex >>> 6;
        return w < words.length && (words[w] & (1L << bitIndex)) != 0;
    }
    public BitSet get(int fromIndex, int toIndex) {
        checkRange(fromIndex, toIndex);
        int len = length();
        BitSet r = new BitSet(Math.max(0, Math.min(toIndex, len) - fromIndex));
        for (int i = nextSetBit(fromIndex); i >= 0 && i < toIndex; i = nextSetBit(i + 1))
            r.set(i - fromIndex);
        return r;
    }

    public int nextSetBit(int fromIndex) {
        if (fromIndex < 0) throw new IndexOutOfBoundsException("fromIndex < 0: " + fromIndex);
        int w = fromIndex >>> 6;
        if (w >= words.length) return -1;
        long bits = words[w] & (-1L << fromIndex);
        for (;;) {
            if (bits != 0) return (w << 6) + trailingZeros(bits);
            if (++w >= words.length) return -1;
            bits = words[w];
        }
    }

    public int nextClearBit(int fromIndex) {
        if (fromIndex < 0) throw new IndexOutOfBoundsException("fromIndex < 0: " + fromIndex);
        int w = fromIndex >>> 6;
        if (w >= words.length) return fromIndex;
        long bits = ~words[w] & (-1L << fromIndex);
        for (;;) {
            if (bits != 0) return (w << 6) + trailingZeros(bits);
            if (++w >= words.length) return w << 6;
            bits = ~words[w];
        }
    }

    private static int trailingZeros(long v) {
        int n = 0;
        if ((v & 0xffffffffL) == 0) { n += 32; v >>>= 32; }
        if ((v & 0xffff) == 0) { n += 16; v >>>= 16; }
        if ((v & 0xff) == 0) { n += 8; v >>>= 8; }
        if ((v & 0xf) == 0) { n += 4; v >>>= 4; }
        if ((v & 0x3) == 0) { n += 2; v >>>= 2; }
        if ((v & 0x1) == 0) n += 1;
        return n;
    }

    private static int bitCount(long v) {
        v = v - ((v >>> 1) & 0x5555555555555555L);
        v = (v & 0x3333333333333333L) + ((v >>> 2) & 0x3333333333333333L);
        v = (v + (v >>> 4)) & 0x0f0f0f0f0f0f0f0fL;
        return (int) ((v * 0x0101010101010101L) >>> 56);
    }

    private int usedWords() {
        int n = words.length;
        while (n > 0 && words[n - 1] == 0) n--;
        return n;
    }

    public int length() {
        int n = usedWords();
        if (n == 0) return 0;
        long top = words[n - 1];
        int bit = 63;
        while ((top & (1L << bit)) == 0) bit--;
        return ((n - 1) << 6) + bit + 1;
    }

    public boolean isEmpty() { return usedWords() == 0; }

    public boolean intersects(BitSet set) {
        int n = Math.min(words.length, set.words.length);
        for (int i = 0; i < n; i++)
            if ((words[i] & set.words[i]) != 0) return true;
        return false;
    }

    public int cardinality() {
        int n = 0;
        for (int i = 0; i < words.length; i++) n += bitCount(words[i]);
        return n;
    }

    public void and(BitSet set) {
        if (this == set) return;
        for (int i = 0; i < words.length; i++)
            words[i] &= i < set.words.length ? set.words[i] : 0;
    }
    public void or(BitSet set) {
        int n = set.usedWords();
        room(n);
        for (int i = 0; i < n; i++) words[i] |= set.words[i];
    }
    public void xor(BitSet set) {
        int n = set.usedWords();
        room(n);
        for (int i = 0; i < n; i++) words[i] ^= set.words[i];
    }
    public void andNot(BitSet set) {
        int n = Math.min(words.length, set.words.length);
        for (int i = 0; i < n; i++) words[i] &= ~set.words[i];
    }

    public int hashCode() {
        long h = 1234;
        for (int i = words.length; --i >= 0;) h ^= words[i] * (i + 1);
        return (int) ((h >> 32) ^ h);
    }

    public int size() { return words.length << 6; }

    public boolean equals(Object obj) {
        if (!(obj instanceof BitSet)) return false;
        if (this == obj) return true;
        BitSet other = (BitSet) obj;
        int n = Math.max(words.length, other.words.length);
        for (int i = 0; i < n; i++) {
            long a = i < words.length ? words[i] : 0, b = i < other.words.length ? other.words[i] : 0;
            if (a != b) return false;
        }
        return true;
    }

    public Object clone() {
        try {
            BitSet copy = (BitSet) super.clone();
            copy.words = (long[]) words.clone();
            return copy;
        } catch (CloneNotSupportedException e) {
            throw new InternalError();
        }
    }

    public String toString() {
        StringBuffer b = new StringBuffer("{");
        for (int i = nextSetBit(0); i >= 0; i = nextSetBit(i + 1)) {
            if (b.length() > 1) b.append(", ");
            b.append(i);
        }
        return b.append('}').toString();
    }
}
