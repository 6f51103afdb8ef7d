package com.sun.imageio.plugins.jpeg;

import javax.imageio.metadata.IIOMetadata;

/**
 * What the handset's JPEG writer puts into an EXIF segment: the camera's make and model (null
 * to leave out) and three time stamps in the EXIF form "YYYY:MM:DD HH:MM:SS".
 */
public class JPEGMetadata extends IIOMetadata {
    public String make, model;
    public String dateTime, dateTimeOriginal, dateTimeDigitized;

    public JPEGMetadata(String make, String model, String dateTime, String dateTimeOriginal, String dateTimeDigitized) {
        this.make = make;
        this.model = model;
        this.dateTime = dateTime;
        this.dateTimeOriginal = dateTimeOriginal;
        this.dateTimeDigitized = dateTimeDigitized;
    }

    public boolean isReadOnly() {
        return false;
    }
}
