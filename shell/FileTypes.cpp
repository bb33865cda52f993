/*
 * Ties file kinds, command-line style keywords and export commands together through constant
 * tables that plain linear searches read. A keyword becomes a type code in ParseFormatKeyword,
 * IsConversionAvailable checks the pair of input and output, and ExportCommandFor turns the output
 * into its command. Nothing here changes at run time, so the functions may be called in any order;
 * only a refused conversion has an effect, a message.
 */
#include "shell/FileTypes.h"

#include "shell/ErrorReport.h"

#include <span>

namespace {

// The word must be stored in upper case: EqualsUpperCased folds the caller's word but not this
// one, so a lower-case letter here could never match.
struct Keyword {
    std::string_view word;  // upper case
    FileType type;
};

// Several spellings may share a type, as JPG and JPEG do. No word occurs twice and whole words are
// compared, so the order of the rows does not matter.
constexpr Keyword KEYWORDS[] = {
    {"BMP", FILE_TYPE_BMP},
    {"DIB", FILE_TYPE_BMP},
    {"GID", FILE_TYPE_GID},
    {"GIF", FILE_TYPE_GIF},
    {"JPG", FILE_TYPE_JPEG},
    {"JPEG", FILE_TYPE_JPEG},
    {"PCX", FILE_TYPE_PCX},
    {"PLS", FILE_TYPE_PLS},
    {"PNG", FILE_TYPE_PNG},
    {"TIFF", FILE_TYPE_TIFF},
    {"PS", FILE_TYPE_PS},
    {"EPS", FILE_TYPE_EPS},
    {"DXF", FILE_TYPE_DXF},
    {"CGM", FILE_TYPE_CGM},
    {"HPGL2", FILE_TYPE_HPGL2},
    {"HP-GL/2", FILE_TYPE_HPGL2},
    {"HPGL", FILE_TYPE_HPGL},
    {"HP-GL", FILE_TYPE_HPGL},
    {"3DS", FILE_TYPE_3DS},
    {"AC3D", FILE_TYPE_AC3D},
    {"SURF", FILE_TYPE_SURF},
    {"IGES", FILE_TYPE_IGES},
    {"LWO", FILE_TYPE_LWO},
    {"OBJ", FILE_TYPE_OBJ},
    {"STLB", FILE_TYPE_STL_BINARY},
    {"STL(BINARY)", FILE_TYPE_STL_BINARY},
    {"STLT", FILE_TYPE_STL_TEXT},
    {"STL", FILE_TYPE_STL_TEXT},
    {"SWF", FILE_TYPE_SWF},
    {"VRML2", FILE_TYPE_VRML2},
    {"VRML 2.0", FILE_TYPE_VRML2},
    {"VRML", FILE_TYPE_VRML},
    {"PDF", FILE_TYPE_PDF},
    {"XPM", FILE_TYPE_XPM},
};

// The conversion table: each row lists input kinds and the outputs they may take.
constexpr FileType HPGL_INPUTS[] = {FILE_TYPE_HPGL};
constexpr FileType HPGL_OUTPUTS[] = {
    FILE_TYPE_EPS, FILE_TYPE_PDF,  FILE_TYPE_PS,   FILE_TYPE_HPGL, FILE_TYPE_HPGL2,
    FILE_TYPE_BMP, FILE_TYPE_CGM,  FILE_TYPE_JPEG, FILE_TYPE_PCX,  FILE_TYPE_PNG,
    FILE_TYPE_TIFF, FILE_TYPE_XPM, FILE_TYPE_DXF,  FILE_TYPE_IGES,
};
// GIF can be read but is missing from the raster outputs, so a GIF file may become a PNG but not
// the reverse.
constexpr FileType RASTER_INPUTS[] = {
    FILE_TYPE_BMP, FILE_TYPE_GIF, FILE_TYPE_JPEG, FILE_TYPE_PCX, FILE_TYPE_PNG, FILE_TYPE_TIFF, FILE_TYPE_XPM,
};
constexpr FileType RASTER_OUTPUTS[] = {
    FILE_TYPE_EPS, FILE_TYPE_PDF, FILE_TYPE_PS,   FILE_TYPE_BMP, FILE_TYPE_JPEG,
    FILE_TYPE_PCX, FILE_TYPE_PNG, FILE_TYPE_TIFF, FILE_TYPE_XPM,
};
// TakesViewWord searches this list too, so a kind added here also starts to take a view word.
constexpr FileType MODEL_INPUTS[] = {
    FILE_TYPE_AC3D, FILE_TYPE_3DS,        FILE_TYPE_SURF,     FILE_TYPE_GID,  FILE_TYPE_LWO,
    FILE_TYPE_OBJ,  FILE_TYPE_STL_BINARY, FILE_TYPE_STL_TEXT, FILE_TYPE_PLS, FILE_TYPE_VRML,
};
constexpr FileType MODEL_OUTPUTS[] = {
    FILE_TYPE_EPS,  FILE_TYPE_PDF,  FILE_TYPE_PS,         FILE_TYPE_BMP,      FILE_TYPE_JPEG, FILE_TYPE_PCX,
    FILE_TYPE_PNG,  FILE_TYPE_TIFF, FILE_TYPE_XPM,        FILE_TYPE_SWF,      FILE_TYPE_GID,  FILE_TYPE_LWO,
    FILE_TYPE_OBJ,  FILE_TYPE_STL_BINARY, FILE_TYPE_STL_TEXT, FILE_TYPE_DXF, FILE_TYPE_IGES, FILE_TYPE_VRML2,
};

// The spans only point at the arrays above, which last as long as the program does.
struct ConversionRow {
    std::span<const FileType> inputs;
    std::span<const FileType> outputs;
};

constexpr ConversionRow CONVERSION_TABLE[] = {
    {HPGL_INPUTS, HPGL_OUTPUTS},
    {RASTER_INPUTS, RASTER_OUTPUTS},
    {MODEL_INPUTS, MODEL_OUTPUTS},
};

// PDF, whose header is text, is a binary file all the same.
constexpr FileType TEXT_FORMATS[] = {
    FILE_TYPE_TEXT, FILE_TYPE_HTML, FILE_TYPE_PS,  FILE_TYPE_RTF, FILE_TYPE_HPGL,     FILE_TYPE_HPGL2,
    FILE_TYPE_XPM,  FILE_TYPE_AC3D, FILE_TYPE_GID, FILE_TYPE_OBJ, FILE_TYPE_STL_TEXT, FILE_TYPE_PLS,
    FILE_TYPE_SAT,  FILE_TYPE_DXF,  FILE_TYPE_IGES, FILE_TYPE_VRML, FILE_TYPE_VRML2,
};

// Each output named in the conversion table has an entry in the list below. A new output needs one
// as well, or ExportCommandFor answers EXPORT_NONE for a conversion that was allowed.
struct ExportEntry {
    FileType outputType;
    ExportCommand command;
};

constexpr ExportEntry EXPORT_COMMANDS[] = {
    {FILE_TYPE_EPS, EXPORT_EPS},
    {FILE_TYPE_PDF, EXPORT_PDF},
    {FILE_TYPE_PS, EXPORT_PS},
    {FILE_TYPE_HPGL, EXPORT_HPGL},
    {FILE_TYPE_HPGL2, EXPORT_HPGL2},
    {FILE_TYPE_BMP, EXPORT_BMP},
    {FILE_TYPE_CGM, EXPORT_CGM},
    {FILE_TYPE_JPEG, EXPORT_JPEG},
    {FILE_TYPE_PCX, EXPORT_PCX},
    {FILE_TYPE_PNG, EXPORT_PNG},
    {FILE_TYPE_TIFF, EXPORT_TIFF},
    {FILE_TYPE_XPM, EXPORT_XPM},
    {FILE_TYPE_SWF, EXPORT_SWF},
    {FILE_TYPE_GID, EXPORT_GID},
    {FILE_TYPE_LWO, EXPORT_LWO},
    {FILE_TYPE_OBJ, EXPORT_OBJ},
    {FILE_TYPE_STL_BINARY, EXPORT_STL_BINARY},
    {FILE_TYPE_STL_TEXT, EXPORT_STL_TEXT},
    {FILE_TYPE_DXF, EXPORT_DXF},
    {FILE_TYPE_IGES, EXPORT_IGES},
    {FILE_TYPE_VRML2, EXPORT_VRML2},
};

bool Contains(std::span<const FileType> types, FileType type)
{
    for (FileType t : types)
        if (t == type)
            return true;
    return false;
}

// Only "a" to "z" change, whatever the locale, so bytes above 127 never match.
constexpr char UpperAscii(char c)
{
    // For "j" this is 106 - 97 + 65 = 74, which is "J"; digits and signs such as the "/" in
    // "hp-gl/2" pass through.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsUpperCased(std::string_view word, std::string_view keyword)
{
    // Equal lengths keep the index below inside both words, and stop "STL" from matching "STLB".
    if (word.size() != keyword.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (UpperAscii(word[i]) != keyword[i])
            return false;
    return true;
}

}  // namespace

FileType ParseFormatKeyword(std::string_view word)
{
    for (const Keyword& k : KEYWORDS)
        if (EqualsUpperCased(word, k.word))
            return k.type;
    return FILE_TYPE_NONE;
}

bool IsConversionAvailable(FileType inputType, FileType outputType, bool quiet)
{
    // No input stands in two rows, so one row decides: PNG to DXF finds the raster row, misses DXF
    // there and is refused. An input put in two rows would be allowed the outputs of both.
    for (const ConversionRow& row : CONVERSION_TABLE)
        if (Contains(row.inputs, inputType))
            if (Contains(row.outputs, outputType))
                return true;
    // Quiet silences only the message; the answer is false either way.
    if (!quiet)
        ShowError("Selected output format is unavailable for this file type.");
    return false;
}

ExportCommand ExportCommandFor(FileType outputType)
{
    for (const ExportEntry& e : EXPORT_COMMANDS)
        if (e.outputType == outputType)
            return e.command;
    return EXPORT_NONE;
}

bool IsTextFormat(FileType type)
{
    return Contains(TEXT_FORMATS, type);
}

bool IsHpglType(FileType type)
{
    return type == FILE_TYPE_HPGL || type == FILE_TYPE_HPGL2;
}

bool TakesViewWord(FileType type)
{
    return Contains(MODEL_INPUTS, type);
}
