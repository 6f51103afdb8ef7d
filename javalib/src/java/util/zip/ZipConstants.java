package java.util.zip;

/** Signatures, header sizes and field offsets of the zip format. */
interface ZipConstants {
    long LOCSIG = 0x04034b50L, EXTSIG = 0x08074b50L, CENSIG = 0x02014b50L, ENDSIG = 0x06054b50L;
    int LOCHDR = 30, EXTHDR = 16, CENHDR = 46, ENDHDR = 22;
}
