#pragma once

class RasterReader;

// Decodes the Windows or OS/2 bitmap at the reader's cursor (its file header
// first) into one image of the reader. Every failure has been reported
// through the reader, except a decoder meeting bad compressed data, which
// fails without a message of its own; on failure the reader holds no images.
bool ReadBmpImage(RasterReader& reader);
