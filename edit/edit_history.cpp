// The undo history.
#include "edit_history.h"

#include <utility>

void EditHistory::apply(MapBytes& bytes, EditStep step, const Selection& selection)
{
    if (step.empty())
        return;
    // Recorded first: when memory runs out the bytes stay as they were.
    steps_.resize(done_);
    steps_.push_back({std::move(step), selection});
    done_ = steps_.size();
    apply_step(bytes, steps_.back().step);
}

const EditRecord* EditHistory::undo(MapBytes& bytes)
{
    if (!can_undo())
        return nullptr;
    const EditRecord& record = steps_[--done_];
    revert_step(bytes, record.step);
    return &record;
}

const EditRecord* EditHistory::redo(MapBytes& bytes)
{
    if (!can_redo())
        return nullptr;
    const EditRecord& record = steps_[done_++];
    apply_step(bytes, record.step);
    return &record;
}
