// The file being edited.
#include "edit_session.h"

#include "map_save.h"
#include "map_writer.h"

EditError EditSession::open(const std::string& path)
{
    MapDocument document;
    EditError error = load_map_document(path, document);
    if (error.failed())
        return error;
    path_ = path;
    document_ = std::move(document);
    opened_ = document_.tables;
    bytes_ = bytes_of(document_.tables);
    history_ = EditHistory {};
    last_.clear();
    refused_over_.clear();
    return {};
}

bool EditSession::changed(Cell cell) const
{
    return bytes_.get(cell) != image_byte(document_.tables.value(cell));
}

bool EditSession::unsaved() const
{
    return bytes_ != bytes_of(document_.tables);
}

const EditStep& EditSession::edit(const Selection& selection, const EditOperation& operation)
{
    last_ = plan_edit(bytes_, selection, operation);
    history_.apply(bytes_, last_);
    return last_;
}

namespace {

// The file's bytes now, when it holds other bytes than expected.
bool other_bytes(const std::string& path, const std::string& expected, std::string& bytes)
{
    return !read_map_file(path, bytes).failed() && bytes != expected;
}

}

bool EditSession::changed_on_disk() const
{
    std::string bytes;
    return other_bytes(path_, document_.bytes, bytes);
}

EditError EditSession::save(bool over_changes)
{
    std::string on_disk;
    if (!over_changes && other_bytes(path_, document_.bytes, on_disk) && on_disk != refused_over_) {
        refused_over_ = std::move(on_disk);
        return EditError::suite(SuiteFailure::InvalidArgument,
                                "Could not save: the file changed since it was read; saving again writes over it");
    }
    std::string text = write_map_text(document_, bytes_);
    EditError error = check_read_back(text, tables());
    if (error.failed())
        return error;
    MapDocument saved;
    // The new text was just read back whole, so it parses.
    error = parse_map_document(text, saved);
    if (error.failed())
        return error;
    error = replace_file(path_, text);
    if (error.failed())
        return error;
    document_ = std::move(saved);
    refused_over_.clear();
    return {};
}
