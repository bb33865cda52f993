#pragma once

class FileReader;
class RasterImage;
enum class RasterFailure;

// Decodes the Windows or OS/2 bitmap at the file's cursor (its file header
// first) into the image, reporting nothing itself: bad compressed data fails
// as RasterFailure::Illegal, and run-length data that end where a code
// begins leave the image read so far (RasterFailure::CutShort). Above 0,
// maxSide refuses a larger image as RasterFailure::TooLarge. The file may
// have loaded only its start: uncompressed pixels are read from it into
// their rows, anything else loads the rest (a failure it shows itself is
// RasterFailure::Reported).
RasterFailure ReadBmpImage(FileReader& file, RasterImage& image, int maxSide);
