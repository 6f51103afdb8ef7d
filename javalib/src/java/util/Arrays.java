package java.util;

/** Sorting, searching, comparing and filling of arrays, and arrays seen as lists. */
public class Arrays {
    private Arrays() {}

    private static void rangeCheck(int length, int from, int to) {
        if (from > to) throw new IllegalArgumentException("fromIndex(" + from + ") > toIndex(" + to + ")");
        if (from < 0) throw new ArrayIndexOutOfBoundsException(from);
        if (to > length) throw new ArrayIndexOutOfBoundsException(to);
    }

    public static void sort(long[] a) { sort1(a, 0, a.length); }
    public static void sort(long[] a, int from, int to) {
        rangeCheck(a.length, from, to);
        sort1(a, from, to - from);
    }
    private static void swap(long[] a, int i, int j) { long t = a[i]; a[i] = a[j]; a[j] = t; }
    private static void sort1(long[] a, int off, int len) {
        if (len < 7) {
            for (int i = off; i < len + off; i++)
                for (int j = i; j > off && a[j] < a[j - 1]; j--) swap(a, j, j - 1);
            return;
        }
        int m = off + (len >> 1);
        if (len > 7) {
            int l = off, n = off + len - 1;
            if (len > 40) {
                int s = len / 8;
                l = med3(a, l, l + s, l + 2 * s);
                m = med3(a, m - s, m, m + s);
                n = med3(a, n - 2 * s, n - s, n);
            }
            m = med3(a, l, m, n);
        }
        long v = a[m];
        int a0 = off, b = a0, c = off + len - 1, d = c;
        while (true) {
            int r;
            while (b <= c && (r = (a[b] < v ? -1 : (a[b] == v ? 0 : 1))) <= 0) {
                if (r == 0) swap(a, a0++, b);
                b++;
            }
            while (c >= b && (r = (a[c] < v ? -1 : (a[c] == v ? 0 : 1))) >= 0) {
                if (r == 0) swap(a, c, d--);
                c--;
            }
            if (b > c) break;
            swap(a, b++, c--);
        }
        int s, n = off + len;
        s = Math.min(a0 - off, b - a0);
        vecswap(a, off, b - s, s);
        s = Math.min(d - c, n - d - 1);
        vecswap(a, b, n - s, s);
        if ((s = b - a0) > 1) sort1(a, off, s);
        if ((s = d - c) > 1) sort1(a, n - s, s);
    }
    private static void vecswap(long[] a, int i, int j, int n) {
        for (int k = 0; k < n; k++, i++, j++) swap(a, i, j);
    }
    private static int med3(long[] a, int i, int j, int k) {
        return a[i] < a[j] ? (a[j] < a[k] ? j : a[i] < a[k] ? k : i) : (a[k] < a[j] ? j : a[k] < a[i] ? k : i);
    }
    public static int binarySearch(long[] a, long key) {
        int low = 0, high = a.length - 1;
        while (low <= high) {
            int mid = (low + high) >> 1;
            int c = (a[mid] < key ? -1 : (a[mid] == key ? 0 : 1));
            if (c < 0) low = mid + 1;
            else if (c > 0) high = mid - 1;
            else return mid;
        }
        return -(low + 1);
    }
    public static boolean equals(long[] a, long[] b) {
        if (a == b) return true;
        if (a == null || b == null || a.length != b.length) return false;
        for (int i = 0; i < a.length; i++) if (a[i] != b[i]) return false;
        return true;
    }
    public static void fill(long[] a, long v) { fill(a, 0, a.length, v); }
    public static void fill(long[] a, int from, int to, long v) {
        rangeCheck(a.length, from, to);
        for (int i = from; i < to; i++) a[i] = v;
    }

    public static void sort(int[] a) { sort1(a, 0, a.length); }
    public static void sort(int[] a, int from, int to) {
        rangeCheck(a.length, from, to);
        sort1(a, from, to - from);
    }
    private static void swap(int[] a, int i, int j) { int t = a[i]; a[i] = a[j]; a[j] = t; }
    private static void sort1(int[] a, int off, int len) {
        if (len < 7) {
            for (int i = off; i < len + off; i++)
                for (int j = i; j > off && a[j] < a[j - 1]; j--) swap(a, j, j - 1);
            return;
        }
        int m = off + (len >> 1);
        if (len > 7) {
            int l = off, n = off + len - 1;
            if (len > 40) {
                int s = len / 8;
                l = med3(a, l, l + s, l + 2 * s);
                m = med3(a, m - s, m, m + s);
                n = med3(a, n - 2 * s, n - s, n);
            }
            m = med3(a, l, m, n);
        }
        int v = a[m];
        int a0 = off, b = a0, c = off + len - 1, d = c;
        while (true) {
            int r;
            while (b <= c && (r = (a[b] < v ? -1 : (a[b] == v ? 0 : 1))) <= 0) {
                if (r == 0) swap(a, a0++, b);
                b++;
            }
            while (c >= b && (r = (a[c] < v ? -1 : (a[c] == v ? 0 : 1))) >= 0) {
                if (r == 0) swap(a, c, d--);
                c--;
            }
            if (b > c) break;
            swap(a, b++, c--);
        }
        int s, n = off + len;
        s = Math.min(a0 - off, b - a0);
        vecswap(a, off, b - s, s);
        s = Math.min(d - c, n - d - 1);
        vecswap(a, b, n - s, s);
        if ((s = b - a0) > 1) sort1(a, off, s);
        if ((s = d - c) > 1) sort1(a, n - s, s);
    }
    private static void vecswap(int[] a, int i, int j, int n) {
        for (int k = 0; k < n; k++, i++, j++) swap(a, i, j);
    }
    private static int med3(int[] a, int i, int j, int k) {
        return a[i] < a[j] ? (a[j] < a[k] ? j : a[i] < a[k] ? k : i) : (a[k] < a[j] ? j : a[k] < a[i] ? k : i);
    }
    public static int binarySearch(int[] a, int key) {
        int low = 0, high = a.length - 1;
        while (low <= high) {
            int mid = (low + high) >> 1;
            int c = (a[mid] < key ? -1 : (a[mid] == key ? 0 : 1));
            if (c < 0) low = mid + 1;
            else if (c > 0) high = mid - 1;
            else return mid;
        }
        return -(low + 1);
    }
    public static boolean equals(int[] a, int[] b) {
        if (a == b) return true;
        if (a == null || b == null || a.length != b.length) return false;
        for (int i = 0; i < a.length; i++) if (a[i] != b[i]) return false;
        return true;
    }
    public static void fill(int[] a, int v) { fill(a, 0, a.length, v); }
    public static void fill(int[] a, int from, int to, int v) {
        rangeCheck(a.length, from, to);
        for (int i = from; i < to; i++) a[i] = v;
    }

    public static void sort(short[] a) { sort1(a, 0, a.length); }
    public static void sort(short[] a, int from, int to) {
        rangeCheck(a.length, from, to);
        sort1(a, from, to - from);
    }
    private static void swap(short[] a, int i, int j) { short t = a[i]; a[i] = a[j]; a[j] = t; }
    private static void sort1(short[] a, int off, int len) {
        if (len < 7) {
            for (int i = off; i < len + off; i++)
                for (int j = i; j > off && a[j] < a[j - 1]; j--) swap(a, j, j - 1);
            return;
        }
        int m = off + (len >> 1);
        if (len > 7) {
            int l = off, n = off + len - 1;
            if (len > 40) {
                int s = len / 8;
                l = med3(a, l, l + s, l + 2 * s);
                m = med3(a, m - s, m, m + s);
                n = med3(a, n - 2 * s, n - s, n);
            }
            m = med3(a, l, m, n);
        }
        short v = a[m];
        int a0 = off, b = a0, c = off + len - 1, d = c;
        while (true) {
            int r;
            while (b <= c && (r = (a[b] < v ? -1 : (a[b] == v ? 0 : 1))) <= 0) {
                if (r == 0) swap(a, a0++, b);
                b++;
            }
            while (c >= b && (r = (a[c] < v ? -1 : (a[c] == v ? 0 : 1))) >= 0) {
                if (r == 0) swap(a, c, d--);
                c--;
            }
            if (b > c) break;
            swap(a, b++, c--);
        }
        int s, n = off + len;
        s = Math.min(a0 - off, b - a0);
        vecswap(a, off, b - s, s);
        s = Math.min(d - c, n - d - 1);
        vecswap(a, b, n - s, s);
        if ((s = b - a0) > 1) sort1(a, off, s);
        if ((s = d - c) > 1) sort1(a, n - s, s);
    }
    private static void vecswap(short[] a, int i, int j, int n) {
        for (int k = 0; k < n; k++, i++, j++) swap(a, i, j);
    }
    private static int med3(short[] a, int i, int j, int k) {
        return a[i] < a[j] ? (a[j] < a[k] ? j : a[i] < a[k] ? k : i) : (a[k] < a[j] ? j : a[k] < a[i] ? k : i);
    }
    public static int binarySearch(short[] a, short key) {
        int low = 0, high = a.length - 1;
        while (low <= high) {
            int mid = (low + high) >> 1;
            int c = (a[mid] < key ? -1 : (a[mid] == key ? 0 : 1));
            if (c < 0) low = mid + 1;
            else if (c > 0) high = mid - 1;
            else return mid;
        }
        return -(low + 1);
    }
    public static boolean equals(short[] a, short[] b) {
        if (a == b) return true;
        if (a == null || b == null || a.length != b.length) return false;
        for (int i = 0; i < a.length; i++) if (a[i] != b[i]) return false;
        return true;
    }
    public static void fill(short[] a, short v) { fill(a, 0, a.length, v); }
    public static void fill(short[] a, int from, int to, short v) {
        rangeCheck(a.length, from, to);
        for (int i = from; i < to; i++) a[i] = v;
    }

    public static void sort(char[] a) { sort1(a, 0, a.length); }
    public static void sort(char[] a, int from, int to) {
        rangeCheck(a.length, from, to);
        sort1(a, from, to - from);
    }
    private static void swap(char[] a, int i, int j) { char t = a[i]; a[i] = a[j]; a[j] = t; }
    private static void sort1(char[] a, int off, int len) {
        if (len < 7) {
            for (int i = off; i < len + off; i++)
                for (int j = i; j > off && a[j] < a[j - 1]; j--) swap(a, j, j - 1);
            return;
        }
        int m = off + (len >> 1);
        if (len > 7) {
            int l = off, n = off + len - 1;
            if (len > 40) {
                int s = len / 8;
                l = med3(a, l, l + s, l + 2 * s);
                m = med3(a, m - s, m, m + s);
                n = med3(a, n - 2 * s, n - s, n);
            }
            m = med3(a, l, m, n);
        }
        char v = a[m];
        int a0 = off, b = a0, c = off + len - 1, d = c;
        while (true) {
            int r;
            while (b <= c && (r = (a[b] < v ? -1 : (a[b] == v ? 0 : 1))) <= 0) {
                if (r == 0) swap(a, a0++, b);
                b++;
            }
            while (c >= b && (r = (a[c] < v ? -1 : (a[c] == v ? 0 : 1))) >= 0) {
                if (r == 0) swap(a, c, d--);
                c--;
            }
            if (b > c) break;
            swap(a, b++, c--);
        }
        int s, n = off + len;
        s = Math.min(a0 - off, b - a0);
        vecswap(a, off, b - s, s);
        s = Math.min(d - c, n - d - 1);
        vecswap(a, b, n - s, s);
        if ((s = b - a0) > 1) sort1(a, off, s);
        if ((s = d - c) > 1) sort1(a, n - s, s);
    }
    private static void vecswap(char[] a, int i, int j, int n) {
        for (int k = 0; k < n; k++, i++, j++) swap(a, i, j);
    }
    private static int med3(char[] a, int i, int j, int k) {
        return a[i] < a[j] ? (a[j] < a[k] ? j : a[i] < a[k] ? k : i) : (a[k] < a[j] ? j : a[k] < a[i] ? k : i);
    }
    public static int binarySearch(char[] a, char key) {
        int low = 0, high = a.length - 1;
        while (low <= high) {
            int mid = (low + high) >> 1;
            int c = (a[mid] < key ? -1 : (a[mid] == key ? 0 : 1));
            if (c < 0) low = mid + 1;
            else if (c > 0) high = mid - 1;
            else return mid;
        }
        return -(low + 1);
    }
    public static boolean equals(char[] a, char[] b) {
        if (a == b) return true;
        if (a == null || b == null || a.length != b.length) return false;
        for (int i = 0; i < a.length; i++) if (a[i] != b[i]) return false;
        return true;
    }
    public static void fill(char[] a, char v) { fill(a, 0, a.length, v); }
    public static void fill(char[] a, int from, int to, char v) {
        rangeCheck(a.length, from, to);
        for (int i = from; i < to; i++) a[i] = v;
    }

    public static void sort(byte[] a) { sort1(a, 0, a.length); }
    public static void sort(byte[] a, int from, int to) {
        rangeCheck(a.length, from, to);
        sort1(a, from, to - from);
    }
    private static void swap(byte[] a, int i, int j) { byte t = a[i]; a[i] = a[j]; a[j] = t; }
    private static void sort1(byte[] a, int off, int len) {
        if (len < 7) {
            for (int i = off; i < len + off; i++)
                for (int j = i; j > off && a[j] < a[j - 1]; j--) swap(a, j, j - 1);
            return;
        }
        int m = off + (len >> 1);
        if (len > 7) {
            int l = off, n = off + len - 1;
            if (len > 40) {
                int s = len / 8;
                l = med3(a, l, l + s, l + 2 * s);
                m = med3(a, m - s, m, m + s);
                n = med3(a, n - 2 * s, n - s, n);
            }
            m = med3(a, l, m, n);
        }
        byte v = a[m];
        int a0 = off, b = a0, c = off + len - 1, d = c;
        while (true) {
            int r;
            while (b <= c && (r = (a[b] < v ? -1 : (a[b] == v ? 0 : 1))) <= 0) {
                if (r == 0) swap(a, a0++, b);
                b++;
            }
            while (c >= b && (r = (a[c] < v ? -1 : (a[c] == v ? 0 : 1))) >= 0) {
                if (r == 0) swap(a, c, d--);
                c--;
            }
            if (b > c) break;
            swap(a, b++, c--);
        }
        int s, n = off + len;
        s = Math.min(a0 - off, b - a0);
        vecswap(a, off, b - s, s);
        s = Math.min(d - c, n - d - 1);
        vecswap(a, b, n - s, s);
        if ((s = b - a0) > 1) sort1(a, off, s);
        if ((s = d - c) > 1) sort1(a, n - s, s);
    }
    private static void vecswap(byte[] a, int i, int j, int n) {
        for (int k = 0; k < n; k++, i++, j++) swap(a, i, j);
    }
    private static int med3(byte[] a, int i, int j, int k) {
        return a[i] < a[j] ? (a[j] < a[k] ? j : a[i] < a[k] ? k : i) : (a[k] < a[j] ? j : a[k] < a[i] ? k : i);
    }
    public static int binarySearch(byte[] a, byte key) {
        int low = 0, high = a.length - 1;
        while (low <= high) {
            int mid = (low + high) >> 1;
            int c = (a[mid] < key ? -1 : (a[mid] == key ? 0 : 1));
            if (c < 0) low = mid + 1;
            else if (c > 0) high = mid - 1;
            else return mid;
        }
        return -(low + 1);
    }
    public static boolean equals(byte[] a, byte[] b) {
        if (a == b) return true;
        if (a == null || b == null || a.length != b.length) return false;
        for (int i = 0; i < a.length; i++) if (a[i] != b[i]) return false;
        return true;
    }
    public static void fill(byte[] a, byte v) { fill(a, 0, a.length, v); }
    public static void fill(byte[] a, int from, int to, byte v) {
        rangeCheck(a.length, from, to);
        for (int i = from; i < to; i++) a[i] = v;
    }

    public static void sort(double[] a) { sort1(a, 0, a.length); }
    public static void sort(double[] a, int from, int to) {
        rangeCheck(a.length, from, to);
        sort1(a, from, to - from);
    }
    private static void swap(double[] a, int i, int j) { double t = a[i]; a[i] = a[j]; a[j] = t; }
    private static void sort1(double[] a, int off, int len) {
        if (len < 7) {
            for (int i = off; i < len + off; i++)
                for (int j = i; j > off && Double.compare(a[j], a[j - 1]) < 0; j--) swap(a, j, j - 1);
            return;
        }
        int m = off + (len >> 1);
        if (len > 7) {
            int l = off, n = off + len - 1;
            if (len > 40) {
                int s = len / 8;
                l = med3(a, l, l + s, l + 2 * s);
                m = med3(a, m - s, m, m + s);
                n = med3(a, n - 2 * s, n - s, n);
            }
            m = med3(a, l, m, n);
        }
        double v = a[m];
        int a0 = off, b = a0, c = off + len - 1, d = c;
        while (true) {
            int r;
            while (b <= c && (r = Double.compare(a[b], v)) <= 0) {
                if (r == 0) swap(a, a0++, b);
                b++;
            }
            while (c >= b && (r = Double.compare(a[c], v)) >= 0) {
                if (r == 0) swap(a, c, d--);
                c--;
            }
            if (b > c) break;
            swap(a, b++, c--);
        }
        int s, n = off + len;
        s = Math.min(a0 - off, b - a0);
        vecswap(a, off, b - s, s);
        s = Math.min(d - c, n - d - 1);
        vecswap(a, b, n - s, s);
        if ((s = b - a0) > 1) sort1(a, off, s);
        if ((s = d - c) > 1) sort1(a, n - s, s);
    }
    private static void vecswap(double[] a, int i, int j, int n) {
        for (int k = 0; k < n; k++, i++, j++) swap(a, i, j);
    }
    private static int med3(double[] a, int i, int j, int k) {
        return Double.compare(a[i], a[j]) < 0 ? (Double.compare(a[j], a[k]) < 0 ? j : Double.compare(a[i], a[k]) < 0 ? k : i) : (Double.compare(a[k], a[j]) < 0 ? j : Double.compare(a[k], a[i]) < 0 ? k : i);
    }
    public static int binarySearch(double[] a, double key) {
        int low = 0, high = a.length - 1;
        while (low <= high) {
            int mid = (low + high) >> 1;
            int c = Double.compare(a[mid], key);
            if (c < 0) low = mid + 1;
            else if (c > 0) high = mid - 1;
            else return mid;
        }
        return -(low + 1);
    }
    public static boolean equals(double[] a, double[] b) {
        if (a == b) return true;
        if (a == null || b == null || a.length != b.length) return false;
        for (int i = 0; i < a.length; i++) if (Double.doubleToLongBits(a[i]) != Double.doubleToLongBits(b[i])) return false;
        return true;
    }
    public static void fill(double[] a, double v) { fill(a, 0, a.length, v); }
    public static void fill(double[] a, int from, int to, double v) {
        rangeCheck(a.length, from, to);
        for (int i = from; i < to; i++) a[i] = v;
    }

    public static void sort(float[] a) { sort1(a, 0, a.length); }
    public static void sort(float[] a, int from, int to) {
        rangeCheck(a.length, from, to);
        sort1(a, from, to - from);
    }
    private static void swap(float[] a, int i, int j) { float t = a[i]; a[i] = a[j]; a[j] = t; }
    private static void sort1(float[] a, int off, int len) {
        if (len < 7) {
            for (int i = off; i < len + off; i++)
                for (int j = i; j > off && Float.compare(a[j], a[j - 1]) < 0; j--) swap(a, j, j - 1);
            return;
        }
        int m = off + (len >> 1);
        if (len > 7) {
            int l = off, n = off + len - 1;
            if (len > 40) {
                int s = len / 8;
                l = med3(a, l, l + s, l + 2 * s);
                m = med3(a, m - s, m, m + s);
                n = med3(a, n - 2 * s, n - s, n);
            }
            m = med3(a, l, m, n);
        }
        float v = a[m];
        int a0 = off, b = a0, c = off + len - 1, d = c;
        while (true) {
            int r;
            while (b <= c && (r = Float.compare(a[b], v)) <= 0) {
                if (r == 0) swap(a, a0++, b);
                b++;
            }
            while (c >= b && (r = Float.compare(a[c], v)) >= 0) {
                if (r == 0) swap(a, c, d--);
                c--;
            }
            if (b > c) break;
            swap(a, b++, c--);
        }
        int s, n = off + len;
        s = Math.min(a0 - off, b - a0);
        vecswap(a, off, b - s, s);
        s = Math.min(d - c, n - d - 1);
        vecswap(a, b, n - s, s);
        if ((s = b - a0) > 1) sort1(a, off, s);
        if ((s = d - c) > 1) sort1(a, n - s, s);
    }
    private static void vecswap(float[] a, int i, int j, int n) {
        for (int k = 0; k < n; k++, i++, j++) swap(a, i, j);
    }
    private static int med3(float[] a, int i, int j, int k) {
        return Float.compare(a[i], a[j]) < 0 ? (Float.compare(a[j], a[k]) < 0 ? j : Float.compare(a[i], a[k]) < 0 ? k : i) : (Float.compare(a[k], a[j]) < 0 ? j : Float.compare(a[k], a[i]) < 0 ? k : i);
    }
    public static int binarySearch(float[] a, float key) {
        int low = 0, high = a.length - 1;
        while (low <= high) {
            int mid = (low + high) >> 1;
            int c = Float.compare(a[mid], key);
            if (c < 0) low = mid + 1;
            else if (c > 0) high = mid - 1;
            else return mid;
        }
        return -(low + 1);
    }
    public static boolean equals(float[] a, float[] b) {
        if (a == b) return true;
        if (a == null || b == null || a.length != b.length) return false;
        for (int i = 0; i < a.length; i++) if (Float.floatToIntBits(a[i]) != Float.floatToIntBits(b[i])) return false;
        return true;
    }
    public static void fill(float[] a, float v) { fill(a, 0, a.length, v); }
    public static void fill(float[] a, int from, int to, float v) {
        rangeCheck(a.length, from, to);
        for (int i = from; i < to; i++) a[i] = v;
    }

    public static boolean equals(boolean[] a, boolean[] b) {
        if (a == b) return true;
        if (a == null || b == null || a.length != b.length) return false;
        for (int i = 0; i < a.length; i++) if (a[i] != b[i]) return false;
        return true;
    }
    public static void fill(boolean[] a, boolean v) { fill(a, 0, a.length, v); }
    public static void fill(boolean[] a, int from, int to, boolean v) {
        rangeCheck(a.length, from, to);
        for (int i = from; i < to; i++) a[i] = v;
    }
    public static boolean equals(Object[] a, Object[] b) {
        if (a == b) return true;
        if (a == null || b == null || a.length != b.length) return false;
        for (int i = 0; i < a.length; i++)
            if (!(a[i] == null ? b[i] == null : a[i].equals(b[i]))) return false;
        return true;
    }
    public static void fill(Object[] a, Object v) { fill(a, 0, a.length, v); }
    public static void fill(Object[] a, int from, int to, Object v) {
        rangeCheck(a.length, from, to);
        for (int i = from; i < to; i++) a[i] = v;
    }

    public static void sort(Object[] a) { sort(a, null); }
    public static void sort(Object[] a, int from, int to) { sort(a, from, to, null); }
    public static void sort(Object[] a, Comparator c) {
        Object[] aux = (Object[]) a.clone();
        mergeSort(aux, a, 0, a.length, 0, c);
    }
    public static void sort(Object[] a, int from, int to, Comparator c) {
        rangeCheck(a.length, from, to);
        Object[] aux = new Object[to - from];
        System.arraycopy(a, from, aux, 0, aux.length);
        mergeSort(aux, a, from, to, -from, c);
    }
    private static int compare(Object x, Object y, Comparator c) {
        return c == null ? ((Comparable) x).compareTo(y) : c.compare(x, y);
    }
    /** A stable merge sort of src into dest[low, high); src is offset by off from dest. */
    private static void mergeSort(Object[] src, Object[] dest, int low, int high, int off, Comparator c) {
        int length = high - low;
        if (length < 7) {
            for (int i = low; i < high; i++)
                for (int j = i; j > low && compare(dest[j - 1], dest[j], c) > 0; j--) {
                    Object t = dest[j]; dest[j] = dest[j - 1]; dest[j - 1] = t;
                }
            return;
        }
        int destLow = low, destHigh = high;
        low += off;
        high += off;
        int mid = (low + high) >> 1;
        mergeSort(dest, src, low, mid, -off, c);
        mergeSort(dest, src, mid, high, -off, c);
        if (compare(src[mid - 1], src[mid], c) <= 0) {
            System.arraycopy(src, low, dest, destLow, length);
            return;
        }
        for (int i = destLow, p = low, q = mid; i < destHigh; i++) {
            if (q >= high || (p < mid && compare(src[p], src[q], c) <= 0)) dest[i] = src[p++];
            else dest[i] = src[q++];
        }
    }
    public static int binarySearch(Object[] a, Object key) { return binarySearch(a, key, null); }
    public static int binarySearch(Object[] a, Object key, Comparator c) {
        int low = 0, high = a.length - 1;
        while (low <= high) {
            int mid = (low + high) >> 1;
            int cmp = compare(a[mid], key, c);
            if (cmp < 0) low = mid + 1;
            else if (cmp > 0) high = mid - 1;
            else return mid;
        }
        return -(low + 1);
    }

    public static List asList(Object[] a) { return new ArrayView(a); }

    private static final class ArrayView extends AbstractList implements RandomAccess, java.io.Serializable {
        private final Object[] a;
        ArrayView(Object[] array) {
            if (array == null) throw new NullPointerException();
            a = array;
        }
        public int size() { return a.length; }
        public Object[] toArray() { return (Object[]) a.clone(); }
        public Object get(int index) { return a[index]; }
        public Object set(int index, Object o) {
            Object old = a[index];
            a[index] = o;
            return old;
        }
        public int indexOf(Object o) {
            for (int i = 0; i < a.length; i++)
                if (o == null ? a[i] == null : o.equals(a[i])) return i;
            return -1;
        }
        public boolean contains(Object o) { return indexOf(o) != -1; }
    }
}
