#pragma once

class DocumentWindow;

// Prints the document on the default printer without a dialog. A null
// document prints nothing. A document whose print setup refuses is not
// printed; in command-line mode that shows "Can't print this file type!".
void PrintDocument(DocumentWindow* document);
