// Replacing a map text file whole: its new bytes under a temporary name beside
// it, then renamed over it, so the old file stays whole until the new one is.
#pragma once

#include <string>
#include <string_view>

#include "failure.h"

// Writes text in place of the file at path, through AtomicFile: a symlink is
// followed and its target replaced (the link stays a link); the file keeps its
// mode (and owner where that may be given). A missing file is created. Refuses (InvalidArgument) a path
// that is no regular file. A failure (the host's error, such as EACCES for a
// file we may not write, and a message that says which step failed) leaves
// the file as it was and no temporary file behind.
Failure replace_file(const std::string& path, std::string_view text);
