#pragma once

class FileReader;
class RasterImage;
enum class RasterFailure;

// Decodes the Windows or OS/2 bitmap at the file's cursor (its file header
// first) into the image, reporting nothing itself: bad compressed data fails
// as RasterFailure::Illegal, and run-length data that end where a code
// begins leave the image read so far (RasterFailure::CutShort). Above 0,
// maxSide refuses a larger image as RasterFailure::TooLarge.
RasterFailure ReadBmpImage(FileReader& file, RasterImage& image, int maxSide);
