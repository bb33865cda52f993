#pragma once

#include <string_view>

// File kinds and output formats are named by integer codes everywhere in the
// program; the tables that tie them to keywords and to each other live in
// FileTypes.cpp.

using FileType = int;       // 1..40, 0 for none
using ExportCommand = int;  // 10051..10074, 0 for none

constexpr FileType FILE_TYPE_NONE = 0;
constexpr FileType FILE_TYPE_BINARY = 1;
constexpr FileType FILE_TYPE_EXE = 2;
constexpr FileType FILE_TYPE_AR = 3;
constexpr FileType FILE_TYPE_AVI = 4;
constexpr FileType FILE_TYPE_WAV = 5;
constexpr FileType FILE_TYPE_TEXT = 6;
constexpr FileType FILE_TYPE_OLE2 = 7;
constexpr FileType FILE_TYPE_EPS = 8;
constexpr FileType FILE_TYPE_WINHELP = 9;
constexpr FileType FILE_TYPE_HTML = 10;
constexpr FileType FILE_TYPE_PDF = 11;
constexpr FileType FILE_TYPE_PS = 12;
constexpr FileType FILE_TYPE_PSD = 13;
constexpr FileType FILE_TYPE_RTF = 14;
constexpr FileType FILE_TYPE_HPGL = 15;
constexpr FileType FILE_TYPE_HPGL2 = 16;
constexpr FileType FILE_TYPE_BMP = 17;
constexpr FileType FILE_TYPE_CGM = 18;
constexpr FileType FILE_TYPE_GIF = 19;
constexpr FileType FILE_TYPE_JPEG = 20;
constexpr FileType FILE_TYPE_PCX = 21;
constexpr FileType FILE_TYPE_PNG = 22;
constexpr FileType FILE_TYPE_SGI = 23;
constexpr FileType FILE_TYPE_TIFF = 24;
constexpr FileType FILE_TYPE_XPM = 25;
constexpr FileType FILE_TYPE_SWF = 26;
constexpr FileType FILE_TYPE_AC3D = 27;
constexpr FileType FILE_TYPE_3DS = 28;
constexpr FileType FILE_TYPE_SURF = 29;
constexpr FileType FILE_TYPE_GID = 30;
constexpr FileType FILE_TYPE_LWO = 31;
constexpr FileType FILE_TYPE_OBJ = 32;
constexpr FileType FILE_TYPE_STL_BINARY = 33;
constexpr FileType FILE_TYPE_STL_TEXT = 34;
constexpr FileType FILE_TYPE_PLS = 35;
constexpr FileType FILE_TYPE_SAT = 36;
constexpr FileType FILE_TYPE_DXF = 37;
constexpr FileType FILE_TYPE_IGES = 38;
constexpr FileType FILE_TYPE_VRML = 39;
constexpr FileType FILE_TYPE_VRML2 = 40;

constexpr FileType FILE_TYPE_FIRST = FILE_TYPE_BINARY;
constexpr FileType FILE_TYPE_LAST = FILE_TYPE_VRML2;

constexpr ExportCommand EXPORT_NONE = 0;
constexpr ExportCommand EXPORT_HPGL = 10051;
constexpr ExportCommand EXPORT_HPGL2 = 10052;
constexpr ExportCommand EXPORT_DXF = 10053;
constexpr ExportCommand EXPORT_PS = 10054;
constexpr ExportCommand EXPORT_EPS = 10055;
constexpr ExportCommand EXPORT_CGM = 10056;
constexpr ExportCommand EXPORT_VRML2 = 10057;
constexpr ExportCommand EXPORT_STL_TEXT = 10058;
constexpr ExportCommand EXPORT_STL_BINARY = 10059;
constexpr ExportCommand EXPORT_BMP = 10060;
constexpr ExportCommand EXPORT_PCX = 10061;
constexpr ExportCommand EXPORT_JPEG = 10062;
constexpr ExportCommand EXPORT_TIFF = 10063;
constexpr ExportCommand EXPORT_PNG = 10064;
constexpr ExportCommand EXPORT_IGES = 10065;
constexpr ExportCommand EXPORT_C_ARRAY = 10066;
constexpr ExportCommand EXPORT_GL_SOURCE = 10067;
constexpr ExportCommand EXPORT_PDF = 10068;
constexpr ExportCommand EXPORT_XPM = 10069;
constexpr ExportCommand EXPORT_XPM_LIST = 10070;
constexpr ExportCommand EXPORT_OBJ = 10071;
constexpr ExportCommand EXPORT_LWO = 10072;
constexpr ExportCommand EXPORT_SWF = 10073;
constexpr ExportCommand EXPORT_GID = 10074;

// The keyword's file type, or 0. Matching ignores the case of "a" to "z" only
// and compares the whole word, so "TIF", "JPG2" and "bmp " give 0.
FileType ParseFormatKeyword(std::string_view word);

// True when the conversion table lets this input be written in this output
// format; otherwise, unless quiet, shows the refusal through ShowError.
bool IsConversionAvailable(FileType inputType, FileType outputType, bool quiet);

// The command that writes an output type, or EXPORT_NONE for a type that no
// writer produces.
ExportCommand ExportCommandFor(FileType outputType);

// Kinds written as text, which an editor may start with a UTF-8 byte-order
// mark: detection and their readers look past it. Binary kinds never do.
bool IsTextFormat(FileType type);

// Input kinds whose conversions take an HP-GL clip window and rotation.
bool IsHpglType(FileType type);

// Input kinds whose conversions and prints take a 3D view word (DXF does not).
bool TakesViewWord(FileType type);
