#pragma once

// Finding the next command in the stream and carrying it out: mnemonics run
// by their rows of the command table, escape sequences, Entrust trailers,
// and the skipping of everything else.

class HpglContext;

// Reads and carries out one command; false when the data ended or an
// error ended the parse.
bool ParseCommand(HpglContext& ctx);
// The handler of every mnemonic not carried out: its parameters are skipped
// up to the next ';' (consumed), ESC, letter or the end of the data.
void SkipCommand(HpglContext& ctx);
// CO: its text is skipped unread, a quoted string (a doubled quote inside
// it) or, without a quote, the bytes up to and including the next ';'.
void SkipComment(HpglContext& ctx);
