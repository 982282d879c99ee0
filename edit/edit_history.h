// Undo and redo without a limit: the steps done, and those undone that can
// still be redone.
#pragma once

#include <cstddef>
#include <vector>

#include "edit_operations.h"
#include "map_cells.h"
#include "selection.h"

// A step and the selection it was made on, which an undo or redo gives back.
struct EditRecord {
    EditStep step;
    Selection selection;
};

class EditHistory {
public:
    // Applies step to bytes and records it with its selection; what could be
    // redone is dropped. An empty step is not recorded (an undo never does nothing).
    void apply(MapBytes& bytes, EditStep step, const Selection& selection = {});

    // The record undone or redone, for the screen to show where it was;
    // nullptr (and bytes untouched) when there is none.
    const EditRecord* undo(MapBytes& bytes);
    const EditRecord* redo(MapBytes& bytes);

    bool can_undo() const { return done_ > 0; }
    bool can_redo() const { return done_ < steps_.size(); }

private:
    std::vector<EditRecord> steps_;
    std::size_t done_ = 0; // steps_[0, done_) are applied
};
