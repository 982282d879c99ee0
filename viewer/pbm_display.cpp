// The PBM display.
#include <cerrno>

#include "atomic_file.h"
#include "graphics_surface.h"
#include "image_display.h"
#include "screen_image.h"

namespace {

// Writes each presented mode-6 screen to the path as an uncompressed binary bitmap. It accepts
// every mode, but present returns without touching the file unless the surface is in MODE_HIRES.
// Errors surface only through failure(), which keeps the first one.
class PbmDisplay final : public Display {
public:
    explicit PbmDisplay(std::string path) : path_(std::move(path)) {}

    bool shows_mode(int) const override { return true; }
    void enter_mode(int) override {}
    int failure() const override { return failure_; }

    void present(const GraphicsSurface& surface) override
    {
        if (surface.mode() != MODE_HIRES)
            return;
        AtomicFile file;
        // Cleared so that fail() cannot report an error left by an earlier call; if errno is still
        // 0 there, it falls back to EIO.
        errno = 0;
        if (!file.open(path_))
            return fail();
        std::fprintf(file.stream(), "P4\n%d %d\n", HIRES_WIDTH, HIRES_HEIGHT);
        for (int y = 0; y < HIRES_HEIGHT; ++y) {
            PackedRow row = packed_hires_row(surface, y);
            std::fwrite(row.data(), 1, row.size(), file.stream());
        }
        if (!file.commit())
            fail();
    }

private:
    void fail()
    {
        if (failure_ == 0)
            failure_ = errno != 0 ? errno : EIO;
    }

    std::string path_;
    int failure_ = 0;
};

}

std::unique_ptr<Display> make_pbm_display(const std::string& path)
{
    return std::make_unique<PbmDisplay>(path);
}
