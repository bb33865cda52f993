#pragma once

class DocumentWindow;

// Prints the document on the default printer without a dialog. A null
// document prints nothing.
void PrintDocument(DocumentWindow* document);
