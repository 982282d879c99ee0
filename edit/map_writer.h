// The lossless writer: the file's own bytes with only the changed values
// rewritten, and the check that the new text reads back as intended.
#pragma once

#include <string>
#include <string_view>

#include "edit_error.h"
#include "map_cells.h"
#include "map_document.h"

// The document's bytes in which the field of every cell whose byte differs
// from the one the document read is replaced by the byte's two upper-case
// hexadecimal digits. Every other byte stays, line ends and a Ctrl-Z tail too.
//
// The new field may differ in length from the old one ("5", "0x5", "0x05" all
// become two digits), and its reading may differ from what is intended: after
// an unsigned one-digit value a rewritten signed one joins it ("5-3" with the
// -3 set to FC reads 5F, C), and a length change inside a line of more than
// 254 characters moves where the line is cut into pieces. The writer does
// not second-guess these: check_read_back finds them, and the save refuses.
std::string write_map_text(const MapDocument& document, const MapBytes& bytes);

// Reads text by the merge programs' own reading loop and compares the tables
// with expected (the first 14 timing rows and the first 9 fuel rows). Fails
// with Incomplete when the text lacks rows ("Could not save: the new text
// would hold 8 of the 9 fuel rows"), and with InvalidArgument and a
// message that names the first cell that reads otherwise ("Could not save:
// fuel row 2, column 4 would read 5F instead of FD"; rows and columns from 0).
// The viewers and timmerge take the same rows, so they read the same.
EditError check_read_back(std::string_view text, const MapTables& expected);
