#pragma once

#include "model/Geometry.h"
#include "shell/CommandLine.h"
#include "shell/FileTypes.h"

#include <functional>
#include <string>

// The program's own entry, once the platform has built its application object.
// Returns 0 on success and for the bare usage text, 1 for the usage text of any
// other command line, -1 when the exception guard caught something.
int Main(int argc, char** argv);

// Main's exception guard around body: a thrown false shows "Internal error!…",
// a thrown true (its message already shown) shows nothing, anything else shows
// "Unknown internal error!…"; each gives -1.
int RunGuarded(const std::function<int()>& body);

// The process exit status for Main's result: -1 becomes 255, and a run that
// showed an error ends with 1.
int ExitStatusFor(int mainResult);

// Flushes and closes standard output, the run's last step: when that fails,
// the usage text or the messages were lost, so it says so on standard error
// and a status of 0 becomes 1.
int CloseStandardOutput(int status);

// Converts one file on the host window's current document. False when the
// pair is refused (the refusal has been shown) or the output type has no writer.
// An output that names a file the load read (the input, a texture) is
// refused with "Output file is the same as input file PATH!", and nothing
// is written.
bool ConvertFile(const std::string& inputPath, FileType inputType, const std::string& outputPath,
                 FileType outputType, ViewKeyword view, bool windowGiven, double x, double y, double w,
                 double h, int rotation);

// Opens one file and prints it on the default printer.
void PrintFile(const std::string& inputPath, FileType inputType, ViewKeyword view);

// The HP-GL clip window: x, y, w, h are fractions of the page box from its
// lower left corner (values outside 0..1 are used as they come); the result
// is ordered. Products saturate and sums are clamped, so no input overflows.
Box2i HpglWindowBox(const Box2i& page, double x, double y, double w, double h);
