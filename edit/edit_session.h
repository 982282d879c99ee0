// One file being edited: what the screen drives. The document as last read or
// saved, the current bytes, the history, and the save.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "failure.h"
#include "edit_history.h"
#include "edit_operations.h"
#include "map_cells.h"
#include "map_document.h"
#include "selection.h"

class EditSession {
public:
    // Loads path (see load_map_document for the failures). The session edits
    // the bytes of the tables mapmerge would put in the image.
    Failure open(const std::string& path);

    const std::string& path() const { return path_; }
    const MapDocument& document() const { return document_; }

    // The values as the screen shows them: the bytes the image would get.
    const MapBytes& bytes() const { return bytes_; }
    std::uint8_t byte(Cell cell) const { return bytes_.get(cell); }

    // The tables the file would read as once saved (what a graph of the
    // edited map draws: a -1 the user never touched stays -1).
    MapTables tables() const { return tables_with(bytes_, document_.tables); }

    // The value the cell had when the file was opened (not the last save), as
    // the file wrote it: -15 to 255.
    std::int16_t opened_value(Cell cell) const { return opened_.value(cell); }

    // Whether the cell's byte differs from the file as last read or saved;
    // unsaved() when any does.
    bool changed(Cell cell) const;
    bool unsaved() const;

    // Applies the operation to the selection and records it; returns the
    // cells it changed (empty: nothing changed, nothing recorded).
    const EditStep& edit(const Selection& selection, const EditOperation& operation);

    // Sets every cell to its byte in target as one step (restoring a recovery
    // file); returns the cells it changed.
    const EditStep& restore(const MapBytes& target);

    // Applies a step planned elsewhere (a paste) and records it with the
    // selection it covers; empty: nothing changed, nothing recorded.
    const EditStep& apply(EditStep step, const Selection& selection);

    // nullptr when there is nothing to undo or redo; the record holds the
    // selection the step was made on.
    const EditRecord* undo() { return history_.undo(bytes_); }
    const EditRecord* redo() { return history_.redo(bytes_); }
    bool can_undo() const { return history_.can_undo(); }
    bool can_redo() const { return history_.can_redo(); }

    // Whether the file no longer holds the bytes last read or saved (another
    // program wrote it, emptied it or put another file there); false when it
    // is gone or cannot be read. Compared block by block, never copied.
    bool changed_on_disk() const;

    // Writes the changed values into the file: write_map_text, read_back,
    // save_file (which keeps what the file was). When changed_on_disk() it refuses once ("Could not save:
    // the file changed since it was read; saving again writes over it"): the
    // next save over the same bytes writes, as does one with over_changes. A
    // file removed meanwhile is written anew. On failure nothing is
    // written and the session is as it was; running out of memory is such a
    // failure ("Could not save: out of memory"). On success the document is
    // the new file; the history stays, so an undo after a save makes the
    // bytes unsaved again. The new text is held once besides the document.
    Failure save(bool over_changes = false);

    // Whether the last save failed because the folder will not take a new file
    // (see save_file); allow_in_place() then lets this and every later save of
    // the session write the file in place, which is not atomic.
    bool save_needs_in_place() const { return folder_refused_; }
    void allow_in_place() { in_place_allowed_ = true; }

    // Writes the edited text as a new file at path, which the session edits
    // from then on; never over a file that exists. On failure the session is
    // as it was.
    Failure save_as(const std::string& path);

private:
    // What a file held, by its size and a hash of its bytes.
    struct DiskPrint {
        std::uint64_t size = 0;
        std::uint64_t hash = 0;
        friend bool operator==(const DiskPrint&, const DiskPrint&) = default;
    };
    // The file's print when it holds other bytes than the document's; nullopt
    // when it holds those or cannot be read.
    std::optional<DiskPrint> other_bytes_on_disk() const;

    std::string path_;
    MapDocument document_;
    MapTables opened_;
    MapBytes bytes_;
    EditHistory history_;
    EditStep last_;
    std::optional<DiskPrint> refused_over_; // what the file held when a save last refused to write over it
    bool folder_refused_ = false;
    bool in_place_allowed_ = false;
};
