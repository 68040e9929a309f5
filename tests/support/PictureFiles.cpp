#include "PictureFiles.h"

#include "TestHelpers.h"

#include <QImage>

#include <stdexcept>

void WritePicture(const std::string& path, int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (!image.save(QString::fromStdString(path), format)) throw std::runtime_error("could not save " + path);
}

void WriteTurnedJpeg(const std::string& path, int width, int height) {
    WritePicture(path, width, height);
    // An APP1 segment right after the start marker: "Exif", a big-endian TIFF
    // header and one directory entry, Orientation (0x0112) = 6.
    const std::string exif("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 32);
    const std::string segment =
        std::string("\xFF\xE1", 2) + char((exif.size() + 2) >> 8) + char((exif.size() + 2) & 0xFF) + exif;
    std::string jpeg = ReadAll(path);
    jpeg.insert(2, segment);
    WriteAll(path, jpeg);
}

std::vector<std::string> WriteDamagedPictures(const std::string& folder) {
    const std::string png = folder + "/bad.png", tiff = folder + "/bad.tif", jpeg = folder + "/bad.jpg";
    WritePicture(png, 40, 30);
    std::string bytes = ReadAll(png);
    bytes[18] = char(bytes[18] ^ 0xFF); // inside IHDR's width: its CRC no longer matches
    WriteAll(png, bytes);

    WritePicture(tiff, 40, 30);
    bytes = ReadAll(tiff);
    bytes.replace(4, 4, std::string("\xFF\xFF\xFF\x00", 4)); // the first directory's offset
    WriteAll(tiff, bytes);

    WritePicture(jpeg, 40, 30);
    bytes = ReadAll(jpeg);
    WriteAll(jpeg, bytes.substr(0, bytes.size() / 2) + std::string(20, '\0'));
    return {png, tiff, jpeg};
}
