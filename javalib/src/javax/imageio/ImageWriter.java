package javax.imageio;

import java.awt.image.RenderedImage;
import java.io.IOException;
import javax.imageio.metadata.IIOMetadata;

/** Writes images of one format to an output it is given. */
public abstract class ImageWriter {
    protected Object output;
    private boolean abortRequested;

    protected ImageWriter() {
    }

    public void setOutput(Object output) {
        this.output = output;
    }

    public Object getOutput() {
        return output;
    }

    public ImageWriteParam getDefaultWriteParam() {
        return new ImageWriteParam();
    }

    public abstract void write(IIOMetadata streamMetadata, IIOImage image, ImageWriteParam param) throws IOException;

    public void write(IIOImage image) throws IOException {
        write(null, image, null);
    }

    public void write(RenderedImage image) throws IOException {
        write(null, new IIOImage(image, null, null), null);
    }

    public synchronized void abort() {
        abortRequested = true;
    }

    protected synchronized boolean abortRequested() {
        return abortRequested;
    }

    protected synchronized void clearAbortRequest() {
        abortRequested = false;
    }

    public void reset() {
        output = null;
        clearAbortRequest();
    }

    public void dispose() {
    }
}
