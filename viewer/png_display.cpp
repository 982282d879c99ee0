// The PNG display: the one file that uses libpng.
#include <cerrno>
#include <csetjmp>
#include <png.h>

#include "atomic_file.h"
#include "graphics_surface.h"
#include "image_display.h"
#include "screen_image.h"

namespace {

// Writes the rows; false when libpng gave up.
bool write_png(std::FILE* out, const GraphicsSurface& surface)
{
    // Null error handlers keep libpng's default, which reports a failure by jumping to the setjmp
    // point below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // Any later libpng error returns here with a nonzero value, so this one branch frees both
    // structs for every failure. The jump skips destructors, so locals below must stay trivially
    // destructible, as PackedRow is.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    // One bit a pixel in grey: 0 is black, 1 is white.
    png_set_IHDR(png, info, HIRES_WIDTH, MONITOR_HEIGHT, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < MONITOR_HEIGHT; ++y) {
        // 480 rows come from 200, so each screen row is repeated two or three times: output rows 0
        // to 2 show row 0, rows 3 and 4 show row 1.
        PackedRow row = packed_hires_row(surface, source_row(y, MONITOR_HEIGHT, HIRES_HEIGHT));
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

class PngDisplay final : public Display {
public:
    explicit PngDisplay(std::string path) : path_(std::move(path)) {}

    bool shows_mode(int) const override { return true; }
    void enter_mode(int) override {}
    int failure() const override { return failure_; }

    void present(const GraphicsSurface& surface) override
    {
        if (surface.mode() != MODE_HIRES)
            return;
        AtomicFile file;
        errno = 0;
        // The order matters: commit is reached only after a complete picture. The first failure is
        // kept, and EIO stands in when libpng gave up without setting errno.
        if (!file.open(path_) || !write_png(file.stream(), surface) || !file.commit())
            failure_ = failure_ != 0 ? failure_ : errno != 0 ? errno : EIO;
    }

private:
    std::string path_;
    int failure_ = 0;
};

}

std::unique_ptr<Display> make_png_display(const std::string& path)
{
    return std::make_unique<PngDisplay>(path);
}
