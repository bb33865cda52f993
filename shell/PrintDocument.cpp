#include "shell/PrintDocument.h"

// No printer support yet: nothing is printed and nothing is shown.
void PrintDocument(DocumentWindow*) {}
