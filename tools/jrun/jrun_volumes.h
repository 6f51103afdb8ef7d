// jrun's volumes: an SD card image as the card's FAT volume, the flash file system's volumes of
// the flash image, and the RAM volume.
#pragma once

#include <string>

// Opens the card image on the host before the handset starts; false with a message.
bool jrun_open_card(const std::string& image, std::string* why);
// In the handset: the card's partition scan, the flash volumes (when the run has a flash
// image) and the RAM file system's range.
void jrun_mount_volumes(bool flash);
// The card's FAT volume unmounted (its free count written), at the run's end.
void jrun_unmount_card();
