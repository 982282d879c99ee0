// The undo history.
#include "edit_history.h"

#include <utility>

void EditHistory::apply(MapBytes& bytes, EditStep step)
{
    if (step.empty())
        return;
    // Recorded first: when memory runs out the bytes stay as they were.
    steps_.resize(done_);
    steps_.push_back(std::move(step));
    done_ = steps_.size();
    apply_step(bytes, steps_.back());
}

const EditStep* EditHistory::undo(MapBytes& bytes)
{
    if (!can_undo())
        return nullptr;
    const EditStep& step = steps_[--done_];
    revert_step(bytes, step);
    return &step;
}

const EditStep* EditHistory::redo(MapBytes& bytes)
{
    if (!can_redo())
        return nullptr;
    const EditStep& step = steps_[done_++];
    apply_step(bytes, step);
    return &step;
}
