import com.veltra.grl.Bitmap;
import com.veltra.grl.Renderer32;
import com.veltra.grl.freetype.FreeTypeFace;
import com.veltra.grl.freetype.FreeTypeLibrary;
import com.veltra.grl.freetype.FreeTypeSize;

/**
 * FontTextCheck FONT SIZE TEXT X Y: draws TEXT in white with the pen at (X, Y) through the ARGB
 * renderer on a black 96 x 64 picture, once with one-bit glyphs and once anti-aliased, and
 * prints each picture's rows as the low bytes of its pixels in hex.
 */
public class FontTextCheck {
    public static void main(String[] args) {
        FreeTypeFace face = new FreeTypeFace(new FreeTypeLibrary(), args[0]);
        FreeTypeSize size = new FreeTypeSize(face, Integer.parseInt(args[1]));
        int x = Integer.parseInt(args[3]), y = Integer.parseInt(args[4]);
        for (int aa = 0; aa < 2; aa++) {
            Bitmap b = Bitmap.create(Bitmap.ARGB8888, 96, 64);
            int[] px = (int[]) b.getPixels();
            for (int i = 0; i < px.length; i++) px[i] = 0xFF000000;
            Renderer32 r = new Renderer32(b);
            r.setColor(0xFFFFFFFF);
            r.string(size, args[2], x, y, aa == 1, 0, false);
            System.out.println(aa == 1 ? "grey" : "mono");
            for (int row = 0; row < 64; row++) {
                StringBuffer line = new StringBuffer();
                for (int col = 0; col < 96; col++) {
                    int v = px[row * 96 + col] & 255;
                    line.append(Character.forDigit(v >> 4, 16)).append(Character.forDigit(v & 15, 16));
                }
                System.out.println(line.toString());
            }
        }
    }
}
