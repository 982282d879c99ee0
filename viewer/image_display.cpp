// Displays that write the screen to an image file each time it is presented.
#include "image_display.h"

#include <cerrno>

#include <optional>

#include "atomic_file.h"
#include "graph_caption.h"
#include "graphics_surface.h"
#include "png_picture.h"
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

class ImageFileDisplay final : public Display {
public:
    ImageFileDisplay(std::string path, PictureWriter writer) : path_(std::move(path)), writer_(writer) {}

    bool shows_mode(int) const override { return true; }
    void enter_mode(int) override {}
    int failure() const override { return failure_; }
    void describe(const GraphCaption& caption) override { caption_ = caption; }

    // Replaces a regular file whole, so a reader never sees half a picture.
    void present(const GraphicsSurface& surface) override
    {
        if (surface.width() != HIRES_WIDTH)
            return;
        AtomicFile file;
        errno = 0;
        if (!file.open(path_) || !writer_(file.stream(), surface, caption_ ? &*caption_ : nullptr) || !file.commit())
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

std::unique_ptr<Display> make_png_display(const std::string& path)
{
    return std::make_unique<ImageFileDisplay>(
        path, [](std::FILE* out, const GraphicsSurface& surface, const GraphCaption*) { return write_png_picture(out, surface); });
}

std::unique_ptr<Display> make_svg_display(const std::string& path)
{
    return std::make_unique<ImageFileDisplay>(path, write_svg_picture);
}
