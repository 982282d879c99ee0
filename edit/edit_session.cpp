// The file being edited.
#include "edit_session.h"

#include <cerrno>
#include <new>

#include "map_save.h"
#include "map_writer.h"
#include "raw_file.h"

Failure EditSession::open(const std::string& path)
{
    // Loaded into a local, so a failed load returns with the session still on its former file.
    MapDocument document;
    Failure error = load_map_document(path, document);
    if (error.failed())
        return error;
    path_ = path;
    document_ = std::move(document);
    // Kept apart from document_, which a save replaces: opened_value must go on giving the value
    // from the opening.
    opened_ = document_.tables;
    bytes_ = bytes_of(document_.tables);
    history_ = EditHistory {};
    last_.clear();
    refused_over_.reset();
    folder_refused_ = false;
    // Leave to write in place was given for the former file and must not carry over to this one.
    in_place_allowed_ = false;
    return {};
}

bool EditSession::changed(Cell cell) const
{
    // Compared as image bytes, so a -1 in the file matches its FF and does not show as changed.
    return bytes_.get(cell) != image_byte(document_.tables.value(cell));
}

bool EditSession::unsaved() const
{
    // Compares values, not the history's position, so typing a value back by hand also makes the
    // session clean.
    return bytes_ != bytes_of(document_.tables);
}

const EditStep& EditSession::edit(const Selection& selection, const EditOperation& operation)
{
    EditStep step = plan_edit(bytes_, selection, operation);
    // The history takes a copy and last_ the original, so the returned reference holds only until
    // the next call that replaces last_: edit, apply, restore or open.
    history_.apply(bytes_, step, selection);
    last_ = std::move(step);
    return last_;
}

const EditStep& EditSession::apply(EditStep step, const Selection& selection)
{
    history_.apply(bytes_, step, selection);
    last_ = std::move(step);
    return last_;
}

const EditStep& EditSession::restore(const MapBytes& target)
{
    EditStep step;
    for_every_cell([&](Cell cell) {
        if (bytes_.get(cell) != target.get(cell))
            step.push_back({cell, bytes_.get(cell), target.get(cell)});
    });
    // A restore has no selection of its own, so undo and redo show its first changed cell; front()
    // needs the test for an empty step.
    Selection first = step.empty() ? Selection {} : Selection::single(step.front().cell);
    history_.apply(bytes_, step, first);
    last_ = std::move(step);
    return last_;
}

std::optional<EditSession::DiskPrint> EditSession::other_bytes_on_disk() const
{
    // Opened without waiting, so a FIFO now at this path cannot hang the check.
    int fd = open_raw_file(path_.c_str(), RawOpen::NonBlocking);
    if (fd < 0)
        return std::nullopt;
    if (!raw_file_is_regular(fd)) {
        close_raw_file(fd);
        return std::nullopt;
    }
    // FNV-1a over the bytes, compared with the document's as they come.
    DiskPrint print {0, 0xcbf29ce484222325ULL};
    // Once false it stays false, but reading goes on to the end, because save needs the print of
    // the whole file to know it again.
    bool same = true;
    char block[64 * 1024];
    for (;;) {
        long n = read_raw_file(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close_raw_file(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        auto count = static_cast<std::size_t>(n);
        // print.size is still the offset of this block in the file; the length test comes first,
        // so compare never starts beyond the document's end.
        if (same && (print.size + count > document_.bytes.size() ||
                     document_.bytes.compare(print.size, count, block, count) != 0))
            same = false;
        for (std::size_t i = 0; i < count; ++i)
            print.hash = (print.hash ^ static_cast<unsigned char>(block[i])) * 0x100000001b3ULL;
        print.size += count;
    }
    close_raw_file(fd);
    // The size is needed too: a truncated or emptied file matches in every block read and differs
    // only in length.
    if (same && print.size == document_.bytes.size())
        return std::nullopt;
    return print;
}

bool EditSession::changed_on_disk() const
{
    return other_bytes_on_disk().has_value();
}

Failure EditSession::save(bool over_changes)
{
    try {
        std::optional<DiskPrint> on_disk = over_changes ? std::nullopt : other_bytes_on_disk();
        // Only a print equal to the one last refused lets the save through; if the file was
        // written again in between, the print differs and the save is refused anew.
        if (on_disk && on_disk != refused_over_) {
            refused_over_ = on_disk;
            return Failure(SuiteFailure::InvalidArgument,
                           "Could not save: the file changed since it was read; saving again writes over it");
        }
        MapDocument saved;
        // The new text is read back before save_file runs, so a failure here leaves the disk
        // untouched.
        Failure error = read_back(write_map_text(document_, bytes_), document_, bytes_, saved);
        if (error.failed())
            return error;
        SaveOutcome outcome = save_file(path_, saved.bytes, in_place_allowed_);
        // Stored before the failure is returned, because the caller asks save_needs_in_place()
        // after a failed save.
        folder_refused_ = outcome.folder_refused;
        if (outcome.failure.failed())
            return outcome.failure;
        // Replaced only once the file is written; from here changed() and unsaved() measure
        // against the new text.
        document_ = std::move(saved);
        refused_over_.reset();
        return {};
    } catch (const std::bad_alloc&) {
        // Said plainly: the host's text ("Cannot allocate memory") reads as a fault of ours.
        Failure failure;
        failure.code = ENOMEM;
        failure.message = "Could not save: out of memory";
        return failure;
    }
}

Failure EditSession::save_as(const std::string& path)
{
    try {
        MapDocument saved;
        Failure error = read_back(write_map_text(document_, bytes_), document_, bytes_, saved);
        if (error.failed())
            return error;
        error = save_new_file(path, saved.bytes);
        if (error.failed())
            return error;
        // Copying the path can run out of memory, so it is done before any member changes; path_
        // and document_ then move together and never name different files.
        std::string new_path = path;
        path_ = std::move(new_path);
        document_ = std::move(saved);
        refused_over_.reset();
        // Both flags spoke of the former path, so the new file starts without them.
        folder_refused_ = false;
        in_place_allowed_ = false;
        return {};
    } catch (const std::bad_alloc&) {
        Failure failure;
        failure.code = ENOMEM;
        failure.message = "Could not save: out of memory";
        return failure;
    }
}
