// Saving a map text file so that it stays what it was: replaced whole (its new
// bytes under a temporary name beside it, then renamed over it) when the new
// file can be all the old one was, else written in place after a copy of the
// old bytes is safely elsewhere.
#pragma once

#include <string>
#include <string_view>

#include "failure.h"

struct SaveOutcome {
    Failure failure;
    // The folder will not take a new file (it cannot be written, or its
    // sticky bit refuses the rename): writing in place would work.
    bool folder_refused = false;
};

// Writes text as the file at path. A symlink is followed and its target
// written (the link stays a link); a missing file is created. Refuses
// (InvalidArgument) a path that is no regular file.
//
// The file keeps its mode, owner, group, ACLs and extended attributes, and
// its hard links: it is replaced whole only when the new file can be given
// all of them and has no other name; otherwise (and when in_place is asked
// for) its old bytes are first copied beside it or under the state folder
// ("NAME.mapedit-backup"), then it is written in place, and the copy removed
// once the file is whole. A failure (the host's error and a message that says
// which step failed) leaves the file as it was and no temporary file behind;
// should putting the old bytes back fail too, the message names the copy.
SaveOutcome save_file(const std::string& path, std::string_view text, bool in_place);

// Writes text as a new file at path, never over one that exists (EEXIST).
Failure save_new_file(const std::string& path, std::string_view text);
