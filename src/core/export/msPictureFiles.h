// Picture files read for an export, quietly. The image libraries complain
// about a damaged file on standard error (libpng and libtiff print there
// themselves, libjpeg through Qt's messages); an export instead leaves the
// picture out and says so in its own words, so none of that may reach the
// terminal or the log of the program that runs the export.
//
//   ReadPictureInfo    what the header says: pixel size, format, orientation
//   ImagePixels        the pixel size as stored
//   ReadPictureImage   the picture decoded and turned upright
//   PictureFormat      what a file holds, whatever its name
#pragma once

#include <QImage>

#include <cstdint>
#include <string>

namespace aq {

struct TPictureInfo {
    int32_t Width = 0, Height = 0; // pixels as stored
    std::string Format;            // "png", "jpeg", "gif", "bmp", "tiff"... as its content says
    bool Upright = true;           // false: its EXIF orientation turns or mirrors it before it is seen
    bool Turned = false;           // that turn is a quarter: it is seen Height pixels wide
};

// The picture's header read without decoding it; false when the file is
// missing, damaged or not a picture, or a side is below 1.
bool ReadPictureInfo(const std::string& path, TPictureInfo& info);
// The pixel size of a picture file (PNG, JPEG, GIF, BMP, TIFF), read from its
// header; false when it cannot be read or either side is below 1.
bool ImagePixels(const std::string& path, int32_t& width, int32_t& height);
// The picture decoded and turned as its orientation says, as 32-bit pixels
// (with their alpha when it has one); a null image when it cannot be read or
// would take more than 256 MB.
QImage ReadPictureImage(const std::string& path);
// The format the file's content shows, lower case ("png", "jpeg", "tiff"...);
// empty when it is none Qt reads.
std::string PictureFormat(const std::string& path);

} // namespace aq
