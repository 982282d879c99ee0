// The merge, in the editor.
#include "image_export.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "atomic_file.h"
#include "input_is_output.h"
#include "intel_hex.h"

namespace {

bool names_file(const std::string& output, const std::string& path)
{
    // O_NONBLOCK keeps a FIFO from stalling the open, and O_NOCTTY keeps a terminal from becoming
    // the controlling one.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    bool same = path_is_open_file(output.c_str(), fd);
    close(fd);
    return same;
}

}

EpromImage merged_image(const EpromImage& base, const MapTables& tables)
{
    EpromImage image = base;
    place_timing_table(image, tables.timing);
    place_fuel_table(image, tables.fuel);
    // Mirrored last, so that it works on the image with both tables in place; run earlier, it
    // would copy the base's bytes instead.
    mirror_top_quarter(image);
    return image;
}

Failure write_merged_image(const EpromImage& base, const MapTables& tables, const std::string& output,
                           const std::string& base_path, const std::string& map_path)
{
    if (names_file(output, base_path))
        return Failure(SuiteFailure::InvalidArgument, "Not written: " + output + " is the base image");
    if (names_file(output, map_path))
        return Failure(SuiteFailure::InvalidArgument, "Not written: " + output + " is the map being edited");
    // Static keeps a buffer of this size off the stack; calls share it, so two must not run at
    // once.
    static char text[HEX_FILE_CHARS];
    std::size_t length = format_intel_hex(merged_image(base, tables), text);
    AtomicFile file;
    if (!file.open(output))
        return Failure::host(errno, "Could not write the image " + output);
    // A short write skips commit, so output is replaced only when the whole text went through.
    if (std::fwrite(text, 1, length, file.stream()) != length || !file.commit())
        return Failure::host(errno, "Could not write the image " + output);
    return {};
}
