// The lossless writer: the file's own bytes with only the changed values
// rewritten, and the check that the new text reads back as intended.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "failure.h"
#include "map_cells.h"
#include "map_document.h"

// The document's bytes in which the field of every cell whose byte differs
// from the one the document read is replaced by the byte's two upper-case
// hexadecimal digits. Every other byte stays, line ends and a Ctrl-Z tail too,
// but one: a blank goes before a rewritten value that would otherwise join the
// value just before it ("5-3" with the -3 set to FC is written "5 FC", not
// "5FC", which reads 5F, C).
//
// The new field may still differ in length from the old one ("5", "0x5",
// "0x05" all become two digits), and a length change inside a line of more
// than 254 characters moves where the line is cut into pieces. The writer
// does not second-guess this: check_read_back finds it, and the save refuses.
std::string write_map_text(const MapDocument& document, const MapBytes& bytes);

// The same text handed out in pieces, in order, to piece(context, data, size),
// allocating nothing: safe in a signal handler. Stops and returns false as
// soon as piece does.
using TextPiece = bool (*)(void* context, const char* data, std::size_t size);
bool write_map_pieces(const MapDocument& document, const MapBytes& bytes, TextPiece piece, void* context);

// Reads text by the merge programs' own reading loop and compares the tables
// with what bytes make of the document's (tables_with). Fails with Incomplete
// when the text lacks rows, and with InvalidArgument when a cell reads
// otherwise; either message names the edited cell that causes it and what to
// do ("Could not save: the new value of timing row 13, column 3 changes the
// length of a line of over 254 characters, so the new text would hold 13 of
// the 14 timing rows; shorten that line to 254 characters or fewer"; rows and
// columns from 0). The viewers and timmerge take the same rows, so they read
// the same.
Failure check_read_back(std::string_view text, const MapDocument& document, const MapBytes& bytes);

// check_read_back that keeps what it read: on success saved is the document
// of text (taken over, not copied), so a save parses its new text once.
Failure read_back(std::string text, const MapDocument& document, const MapBytes& bytes, MapDocument& saved);
