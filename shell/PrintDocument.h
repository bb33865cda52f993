#pragma once

class DocumentWindow;

// Prints the document on the default printer without a dialog, one job for
// all its pages. A null document prints nothing. Every failure is shown: a
// document whose print setup refuses ("Can't print this file type!" in
// command-line mode), no default printer ("No default printer!"), nothing to
// print ("Nothing to print!"), and a failing printer ("Can't print: " and the
// reason).
void PrintDocument(DocumentWindow* document);
