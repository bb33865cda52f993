#pragma once

#include "shell/DocumentFactory.h"

// The makers of every document kind the program opens, for its entry point
// to hand to the host window. Linked into the program and the tests, not the
// core library, since it names the documents of the layers above the shell.
DocumentMakers ProgramDocumentMakers();
