import com.veltra.awt.image.DecodeCheck;
import java.io.File;

/**
 * Run from the application table of the booted image: the JPEG and PNG decoder natives on the
 * pictures the test put on the card, through DecodeCheck.
 */
public class CodecsOnImage {
    public static void main(String[] args) throws Exception {
        // The card is mounted a little after the applications start.
        for (int i = 0; i < 300 && !new File("/sd/pic.png").exists(); i++) Thread.sleep(100);
        System.out.println("codecs: start");
        DecodeCheck.main(new String[] {"/sd/pic.jpg", "0", "0", "333"});
        DecodeCheck.main(new String[] {"/sd/pic.jpg", "25", "16", "4096"});
        DecodeCheck.main(new String[] {"/sd/pic.png", "0", "0", "100"});
        System.out.println("codecs: done");
    }
}
