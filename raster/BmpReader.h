#pragma once

#include <string>

class FileReader;
class RasterImage;
enum class RasterFailure;

// Decodes the Windows or OS/2 bitmap at the file's cursor (its file header
// first) into the image, reporting nothing itself: bad compressed data fails
// as RasterFailure::Illegal, and run-length data that end where a code
// begins leave the image read so far (RasterFailure::CutShort). Above 0,
// maxSide refuses a larger image as RasterFailure::TooLarge. The file may
// hold only the start of the file at path: uncompressed pixels are read from
// the file straight into their rows, and anything else loads the rest.
RasterFailure ReadBmpImage(FileReader& file, const std::string& path, RasterImage& image, int maxSide);
