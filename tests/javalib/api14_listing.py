#!/usr/bin/env python3
"""api14_listing.py [CLASS...]: prints "class member descriptor" for the public members of the
named classes (default: every public class of Java 1.4's java.lang, java.lang.ref,
java.lang.reflect, java.util, java.io, java.math, java.util.zip and java.net) as the JDK on this machine
declares them for release 7 (its lib/ct.sym, read with javap: the API only, never code), less
what releases 5 to 7 added (the CUT table, by judgement). api14.txt was made with it; the
listing stays in the tree so that the coverage test does not move with the JDK."""
import os
import re
import subprocess
import sys
import tempfile
import zipfile

CLASSES = """
java.lang.CharSequence java.lang.Cloneable java.lang.Comparable java.lang.Runnable java.lang.Boolean java.lang.Byte
java.lang.Character java.lang.Character$Subset java.lang.Character$UnicodeBlock java.lang.Class java.lang.ClassLoader java.lang.Compiler
java.lang.Double java.lang.Float java.lang.InheritableThreadLocal java.lang.Integer java.lang.Long java.lang.Math
java.lang.Number java.lang.Object java.lang.Package java.lang.Process java.lang.Runtime java.lang.RuntimePermission
java.lang.SecurityManager java.lang.Short java.lang.StackTraceElement java.lang.StrictMath java.lang.String java.lang.StringBuffer
java.lang.System java.lang.Thread java.lang.ThreadGroup java.lang.ThreadLocal java.lang.Throwable java.lang.Void
java.lang.ArithmeticException java.lang.ArrayIndexOutOfBoundsException java.lang.ArrayStoreException java.lang.ClassCastException java.lang.ClassNotFoundException java.lang.CloneNotSupportedException
java.lang.Exception java.lang.IllegalAccessException java.lang.IllegalArgumentException java.lang.IllegalMonitorStateException java.lang.IllegalStateException java.lang.IllegalThreadStateException
java.lang.IndexOutOfBoundsException java.lang.InstantiationException java.lang.InterruptedException java.lang.NegativeArraySizeException java.lang.NoSuchFieldException java.lang.NoSuchMethodException
java.lang.NullPointerException java.lang.NumberFormatException java.lang.RuntimeException java.lang.SecurityException java.lang.StringIndexOutOfBoundsException java.lang.UnsupportedOperationException
java.lang.AbstractMethodError java.lang.AssertionError java.lang.ClassCircularityError java.lang.ClassFormatError java.lang.Error java.lang.ExceptionInInitializerError
java.lang.IllegalAccessError java.lang.IncompatibleClassChangeError java.lang.InstantiationError java.lang.InternalError java.lang.LinkageError java.lang.NoClassDefFoundError
java.lang.NoSuchFieldError java.lang.NoSuchMethodError java.lang.OutOfMemoryError java.lang.StackOverflowError java.lang.ThreadDeath java.lang.UnknownError
java.lang.UnsatisfiedLinkError java.lang.UnsupportedClassVersionError java.lang.VerifyError java.lang.VirtualMachineError java.lang.ref.PhantomReference java.lang.ref.Reference
java.lang.ref.ReferenceQueue java.lang.ref.SoftReference java.lang.ref.WeakReference java.lang.reflect.AccessibleObject java.lang.reflect.Array java.lang.reflect.Constructor
java.lang.reflect.Field java.lang.reflect.InvocationHandler java.lang.reflect.InvocationTargetException java.lang.reflect.Member java.lang.reflect.Method java.lang.reflect.Modifier
java.lang.reflect.Proxy java.lang.reflect.ReflectPermission java.lang.reflect.UndeclaredThrowableException java.util.Collection java.util.Comparator java.util.Enumeration
java.util.EventListener java.util.Iterator java.util.List java.util.ListIterator java.util.Map java.util.Map$Entry
java.util.Observer java.util.RandomAccess java.util.Set java.util.SortedMap java.util.SortedSet java.util.AbstractCollection
java.util.AbstractList java.util.AbstractMap java.util.AbstractSequentialList java.util.AbstractSet java.util.ArrayList java.util.Arrays
java.util.BitSet java.util.Calendar java.util.Collections java.util.Currency java.util.Date java.util.Dictionary
java.util.EventListenerProxy java.util.EventObject java.util.GregorianCalendar java.util.HashMap java.util.HashSet java.util.Hashtable
java.util.IdentityHashMap java.util.LinkedHashMap java.util.LinkedHashSet java.util.LinkedList java.util.ListResourceBundle java.util.Locale
java.util.Observable java.util.Properties java.util.PropertyPermission java.util.PropertyResourceBundle java.util.Random java.util.ResourceBundle
java.util.SimpleTimeZone java.util.Stack java.util.StringTokenizer java.util.Timer java.util.TimerTask java.util.TimeZone
java.util.TreeMap java.util.TreeSet java.util.Vector java.util.WeakHashMap java.util.ConcurrentModificationException java.util.EmptyStackException
java.util.MissingResourceException java.util.NoSuchElementException java.util.TooManyListenersException java.io.DataInput java.io.DataOutput java.io.Externalizable
java.io.FileFilter java.io.FilenameFilter java.io.ObjectInput java.io.ObjectInputValidation java.io.ObjectOutput java.io.ObjectStreamConstants
java.io.Serializable java.io.BufferedInputStream java.io.BufferedOutputStream java.io.BufferedReader java.io.BufferedWriter java.io.ByteArrayInputStream
java.io.ByteArrayOutputStream java.io.CharArrayReader java.io.CharArrayWriter java.io.DataInputStream java.io.DataOutputStream java.io.File
java.io.FileDescriptor java.io.FileInputStream java.io.FileOutputStream java.io.FilePermission java.io.FileReader java.io.FileWriter
java.io.FilterInputStream java.io.FilterOutputStream java.io.FilterReader java.io.FilterWriter java.io.InputStream java.io.InputStreamReader
java.io.LineNumberInputStream java.io.LineNumberReader java.io.ObjectInputStream java.io.ObjectInputStream$GetField java.io.ObjectOutputStream java.io.ObjectOutputStream$PutField
java.io.ObjectStreamClass java.io.ObjectStreamField java.io.OutputStream java.io.OutputStreamWriter java.io.PipedInputStream java.io.PipedOutputStream
java.io.PipedReader java.io.PipedWriter java.io.PrintStream java.io.PrintWriter java.io.PushbackInputStream java.io.PushbackReader
java.io.RandomAccessFile java.io.Reader java.io.SequenceInputStream java.io.SerializablePermission java.io.StreamTokenizer java.io.StringBufferInputStream
java.io.StringReader java.io.StringWriter java.io.Writer java.io.CharConversionException java.io.EOFException java.io.FileNotFoundException
java.io.InterruptedIOException java.io.InvalidClassException java.io.InvalidObjectException java.io.IOException java.io.NotActiveException java.io.NotSerializableException
java.io.ObjectStreamException java.io.OptionalDataException java.io.StreamCorruptedException java.io.SyncFailedException java.io.UnsupportedEncodingException java.io.UTFDataFormatException
java.io.WriteAbortedException java.math.BigDecimal java.math.BigInteger java.util.zip.Checksum java.util.zip.Adler32 java.util.zip.CheckedInputStream
java.util.zip.CheckedOutputStream java.util.zip.CRC32 java.util.zip.Deflater java.util.zip.DeflaterOutputStream java.util.zip.GZIPInputStream java.util.zip.GZIPOutputStream
java.util.zip.Inflater java.util.zip.InflaterInputStream java.util.zip.ZipEntry java.util.zip.ZipFile java.util.zip.ZipInputStream java.util.zip.ZipOutputStream
java.util.zip.DataFormatException java.util.zip.ZipException
java.net.ContentHandlerFactory java.net.DatagramSocketImplFactory java.net.FileNameMap java.net.SocketImplFactory java.net.SocketOptions java.net.URLStreamHandlerFactory
java.net.Authenticator java.net.ContentHandler java.net.DatagramPacket java.net.DatagramSocket java.net.DatagramSocketImpl java.net.HttpURLConnection
java.net.Inet4Address java.net.Inet6Address java.net.InetAddress java.net.InetSocketAddress java.net.JarURLConnection java.net.MulticastSocket
java.net.NetPermission java.net.NetworkInterface java.net.PasswordAuthentication java.net.ServerSocket java.net.Socket java.net.SocketAddress
java.net.SocketImpl java.net.SocketPermission java.net.URI java.net.URL java.net.URLClassLoader java.net.URLConnection
java.net.URLDecoder java.net.URLEncoder java.net.URLStreamHandler java.net.BindException java.net.ConnectException java.net.MalformedURLException
java.net.NoRouteToHostException java.net.PortUnreachableException java.net.ProtocolException java.net.SocketException java.net.SocketTimeoutException java.net.UnknownHostException
java.net.UnknownServiceException java.net.URISyntaxException
""".split()

# Members that releases 5 to 7 added to classes of 1.4: class, then names, name+descriptor, or a
# bare descriptor standing for every method of that shape (the code-point overloads).
CUT = """
java.lang.Character MIN_HIGH_SURROGATE MAX_HIGH_SURROGATE MIN_LOW_SURROGATE MAX_LOW_SURROGATE MIN_SURROGATE MAX_SURROGATE MIN_SUPPLEMENTARY_CODE_POINT MIN_CODE_POINT MAX_CODE_POINT SIZE valueOf isValidCodePoint isBmpCodePoint isSupplementaryCodePoint isHighSurrogate isLowSurrogate isSurrogate isSurrogatePair charCount toCodePoint codePointAt codePointBefore highSurrogate lowSurrogate toChars codePointCount offsetByCodePoints isAlphabetic isIdeographic compare reverseBytes getName (I)Z (I)I (II)I (I)B
java.lang.Class isAnnotation isSynthetic getSimpleName getCanonicalName isAnonymousClass isLocalClass isMemberClass isEnum getEnumConstants cast asSubclass isAnnotationPresent getEnclosingMethod getEnclosingConstructor getEnclosingClass
java.lang.ClassLoader
java.lang.Package isAnnotationPresent
java.lang.StackTraceElement <init>
java.lang.String <init>([III)V isEmpty codePointAt codePointBefore codePointCount offsetByCodePoints contentEquals(Ljava/lang/CharSequence;)Z contains replace(Ljava/lang/CharSequence;Ljava/lang/CharSequence;)Ljava/lang/String; format
java.lang.Thread getAllStackTraces getId getStackTrace
java.lang.AssertionError <init>(Ljava/lang/String;Ljava/lang/Throwable;)V
java.lang.LinkageError <init>(Ljava/lang/String;Ljava/lang/Throwable;)V
java.lang.IllegalArgumentException <init>(Ljava/lang/String;Ljava/lang/Throwable;)V <init>(Ljava/lang/Throwable;)V
java.lang.IllegalStateException <init>(Ljava/lang/String;Ljava/lang/Throwable;)V <init>(Ljava/lang/Throwable;)V
java.lang.UnsupportedOperationException <init>(Ljava/lang/String;Ljava/lang/Throwable;)V <init>(Ljava/lang/Throwable;)V
java.lang.SecurityException <init>(Ljava/lang/String;Ljava/lang/Throwable;)V <init>(Ljava/lang/Throwable;)V
java.util.ConcurrentModificationException <init>(Ljava/lang/String;Ljava/lang/Throwable;)V <init>(Ljava/lang/Throwable;)V
java.io.IOException <init>(Ljava/lang/String;Ljava/lang/Throwable;)V <init>(Ljava/lang/Throwable;)V
java.io.File setWritable setReadable setExecutable canExecute getTotalSpace getFreeSpace getUsableSpace
java.io.ObjectStreamClass lookupAny
java.io.ObjectStreamConstants TC_ENUM SC_ENUM
java.util.Currency getAvailableCurrencies getNumericCode getDisplayName
java.util.PropertyResourceBundle <init>(Ljava/io/Reader;)V
java.util.ResourceBundle clearCache containsKey keySet
java.util.zip.Deflater NO_FLUSH SYNC_FLUSH FULL_FLUSH deflate([BIII)I getBytesRead getBytesWritten
java.util.zip.Inflater getBytesRead getBytesWritten
java.util.zip.DeflaterOutputStream <init>(Ljava/io/OutputStream;Ljava/util/zip/Deflater;IZ)V <init>(Ljava/io/OutputStream;Ljava/util/zip/Deflater;Z)V <init>(Ljava/io/OutputStream;Z)V flush
java.util.zip.GZIPOutputStream <init>(Ljava/io/OutputStream;IZ)V <init>(Ljava/io/OutputStream;Z)V
java.util.zip.ZipFile getComment
java.math.BigDecimal ZERO ONE TEN <init>([CII)V <init>([C)V <init>(I)V <init>(J)V valueOf(D)Ljava/math/BigDecimal; divide(Ljava/math/BigDecimal;)Ljava/math/BigDecimal; divideToIntegralValue remainder divideAndRemainder pow plus precision scaleByPowerOfTen stripTrailingZeros toEngineeringString toPlainString toBigIntegerExact longValueExact intValueExact shortValueExact byteValueExact ulp
java.math.BigInteger TEN
java.net.HttpURLConnection setFixedLengthStreamingMode setChunkedStreamingMode
java.net.InetAddress isReachable getLoopbackAddress
java.net.Inet6Address getByAddress getScopeId getScopedInterface
java.net.NetworkInterface getInterfaceAddresses getSubInterfaces getParent getIndex getByIndex isUp isLoopback isPointToPoint supportsMulticast getHardwareAddress getMTU isVirtual
java.net.ServerSocket setPerformancePreferences
java.net.Socket setPerformancePreferences
java.net.URL toURI
java.net.InetSocketAddress createUnresolved getHostString
java.net.URI compareTo(Ljava/net/URI;)I
java.net.URLClassLoader close
java.net.URLConnection setConnectTimeout getConnectTimeout setReadTimeout getReadTimeout getContentLengthLong getHeaderFieldLong
"""

# Types of later releases: a member that mentions one is not of 1.4.
LATER = re.compile(r'MathContext|RoundingMode|annotation/|UncaughtExceptionHandler|ResourceBundle\$Control|'
                   r'nio/file|TypeVariable|reflect/Type;|Thread\$State|StringBuilder|Appendable|Iterable|'
                   r'nio/charset/Charset;|Ljava/net/Proxy;|Authenticator\$RequestorType|InterfaceAddress')


def members(path, cls):
    out = subprocess.run(['javap', '-public', '-s', path], capture_output=True, text=True).stdout
    decl, simple = None, cls.split('.')[-1]
    for line in out.split('\n'):
        s = line.strip()
        if s.startswith('descriptor:'):
            if decl:
                yield decl, s.split(' ', 1)[1]
            decl = None
        elif s.endswith(';'):
            d = s.split('(')[0] if '(' in s else s.rstrip(';')
            decl = d.split()[-1]
            if decl in (cls, simple):
                decl = '<init>'
        else:
            decl = None


def main():
    wanted = sys.argv[1:] or CLASSES
    cut = {}
    for line in CUT.strip().split('\n'):
        words = line.split()
        cut[words[0]] = words[1:]
    home = os.path.dirname(os.path.dirname(os.path.realpath(subprocess.check_output(['which', 'java'], text=True).strip())))
    sym = zipfile.ZipFile(os.path.join(home, 'lib', 'ct.sym'))
    index = {}
    for name in sym.namelist():
        m = re.match(r'^([0-9A-Z]+)/java\.base/(.*)\.sig$', name)
        if m and '7' in m.group(1):
            index[m.group(2).replace('/', '.')] = name
    with tempfile.TemporaryDirectory() as tmp:
        for cls in wanted:
            if cls not in index:
                print('# not in release 7:', cls, file=sys.stderr)
                continue
            path = os.path.join(tmp, cls + '.class')
            with open(path, 'wb') as f:
                f.write(sym.read(index[cls]))
            for name, desc in members(path, cls):
                words = cut.get(cls, [])
                if LATER.search(desc) or name in words or name + desc in words or (desc in words and name != '<init>'):
                    continue
                print(cls, name, desc)


if __name__ == '__main__':
    main()
