// Where the editor keeps unsaved edits when it is ended unasked (a signal, the
// terminal gone), and how the next start finds them: beside the map as
// "NAME.mapedit-recovery", else under the state folder ($XDG_STATE_HOME, or
// ~/.local/state) in mapedit/, named by the map's whole path with each / as %.
#pragma once

#include <string>
#include <vector>

#include "map_cells.h"
#include "map_document.h"

constexpr char RECOVERY_SUFFIX[] = ".mapedit-recovery";

// The place under the state folder for a file kept for the map at path
// (its whole path with each / as %, then suffix), and the folders to make
// for it, outermost first; empty when there is no state folder (no
// XDG_STATE_HOME nor HOME).
std::string state_place(const std::string& path, const char* suffix, std::vector<std::string>& folders);

class RecoveryFile {
public:
    // Works out the places for the map at path, from the environment as it is
    // now. A place that holds a file already (one the user chose to keep) is
    // passed over for the next free number ("NAME.mapedit-recovery.2"), but
    // reusable (a recovery file restored into this session) counts as free.
    void prepare(const std::string& path, const std::string& reusable = "");

    // Writes the text the document and bytes make into the first place that
    // takes it: a new or regular file of ours, never through a link. The path
    // written, or nullptr when none took it. Allocates nothing and calls only
    // async-signal-safe functions: meant for a signal handler.
    const char* keep(const MapDocument& document, const MapBytes& bytes) const;

    // The recovery files an earlier session left for the map at path, beside
    // it first: the places prepare would choose, numbered ones included.
    static std::vector<std::string> left_for(const std::string& path);

private:
    std::vector<std::string> places_;     // in the order tried
    std::vector<std::string> state_dirs_; // made, outermost first, before the state place is tried
    std::size_t state_place_ = 0;         // index of the first place under the state folder
};
