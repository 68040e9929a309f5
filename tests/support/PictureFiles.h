// Picture files for the export tests: plain ones of one colour, a JPEG whose
// EXIF orientation turns it, and damaged ones whose headers the image
// libraries refuse (and complain about).
#pragma once

#include <string>
#include <vector>

// A picture of one colour, width x height, saved by Qt in the format its
// extension names (".png", ".jpg", ".tif"...), or in format ("PNG", "JPEG")
// whatever the name says.
void WritePicture(const std::string& path, int width, int height, const char* format = nullptr);
// A JPEG stored width x height whose EXIF orientation (6) turns it a quarter
// clockwise: it is seen height pixels wide.
void WriteTurnedJpeg(const std::string& path, int width, int height);
// A PNG whose header fails its CRC, a TIFF whose directory lies past its end
// and a JPEG cut short before its image: bad.png, bad.tif and bad.jpg in
// folder; their paths.
std::vector<std::string> WriteDamagedPictures(const std::string& folder);
