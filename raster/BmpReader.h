#pragma once

class FileReader;
class RasterImage;

// Decodes the Windows or OS/2 bitmap at the file's cursor (its file header
// first) into the image. Every failure has been reported through the file's
// reader, except a decoder meeting bad compressed data, which fails without
// a message of its own.
bool ReadBmpImage(FileReader& file, RasterImage& image);
