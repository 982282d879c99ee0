// Displays that write the screen to an image file each time it is presented.
#include "image_display.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "atomic_file.h"
#include "graph_caption.h"
#include "graphics_surface.h"
#ifndef _WIN32
#include "png_picture.h"
#endif
#include "screen_image.h"
#include "svg_picture.h"

namespace {

// The caption, when the display was given one, for pictures that show words.
using PictureWriter = bool (*)(std::FILE* out, const GraphicsSurface& surface, const GraphCaption* caption);

bool write_pbm_picture(std::FILE* out, const GraphicsSurface& surface, const GraphCaption*)
{
    std::fprintf(out, "P4\n%d %d\n", HIRES_WIDTH, HIRES_HEIGHT);
    for (int y = 0; y < HIRES_HEIGHT; ++y) {
        PackedRow row = packed_hires_row(surface, y);
        std::fwrite(row.data(), 1, row.size(), out);
    }
    return !std::ferror(out);
}

// A picture for a stream that is not replaced: standard output, or a FIFO or
// a device, which keeps being what it is. False, errno set, on any failure.
bool write_into(std::FILE* out, bool close_after, PictureWriter writer, const GraphicsSurface& surface,
                const GraphCaption* caption)
{
    bool written = writer(out, surface, caption) && std::fflush(out) == 0 && !std::ferror(out);
    int failure = written ? 0 : errno != 0 ? errno : EIO;
    if (close_after && std::fclose(out) != 0 && failure == 0)
        failure = errno != 0 ? errno : EIO;
    errno = failure;
    return failure == 0;
}

// "-" is standard output; a FIFO or a device (through a link too) is written
// in place; a regular file, or a name not taken yet, is replaced whole.
bool write_picture(const std::string& path, PictureWriter writer, const GraphicsSurface& surface,
                   const GraphCaption* caption)
{
    if (path == "-")
        return write_into(stdout, false, writer, surface, caption);
#ifndef _WIN32
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        if (errno != ENOENT)
            return false;
    } else if (S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return false;
    } else if (!S_ISREG(status.st_mode)) {
        int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return false;
        std::FILE* out = fdopen(fd, "wb");
        if (!out) {
            int saved = errno;
            close(fd);
            errno = saved;
            return false;
        }
        return write_into(out, true, writer, surface, caption);
    }
#endif
    AtomicFile file;
    return file.open(path) && writer(file.stream(), surface, caption) && file.commit();
}

class ImageFileDisplay final : public Display {
public:
    ImageFileDisplay(std::string path, PictureWriter writer) : path_(std::move(path)), writer_(writer) {}

    bool shows_mode(int) const override { return true; }
    void enter_mode(int) override {}
    int failure() const override { return failure_; }
    void describe(const GraphCaption& caption) override { caption_ = caption; }

    void present(const GraphicsSurface& surface) override
    {
        if (surface.width() != HIRES_WIDTH)
            return;
        errno = 0;
        if (!write_picture(path_, writer_, surface, caption_ ? &*caption_ : nullptr))
            failure_ = failure_ != 0 ? failure_ : errno != 0 ? errno : EIO;
    }

private:
    std::string path_;
    PictureWriter writer_;
    std::optional<GraphCaption> caption_;
    int failure_ = 0;
};

}

std::unique_ptr<Display> make_pbm_display(const std::string& path)
{
    return std::make_unique<ImageFileDisplay>(path, write_pbm_picture);
}

#ifndef _WIN32
std::unique_ptr<Display> make_png_display(const std::string& path)
{
    return std::make_unique<ImageFileDisplay>(
        path, [](std::FILE* out, const GraphicsSurface& surface, const GraphCaption*) { return write_png_picture(out, surface); });
}
#endif

std::unique_ptr<Display> make_svg_display(const std::string& path)
{
    return std::make_unique<ImageFileDisplay>(path, write_svg_picture);
}
