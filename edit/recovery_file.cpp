// The recovery file: its places worked out beforehand, so that writing it
// needs nothing a signal handler may not do.
#include "recovery_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "map_writer.h"
#include "raw_file.h"

namespace {

// Shared by prepare and left_for, so the search at the next start reaches the highest number that
// can be given out.
constexpr int MOST_NUMBERED = 9;

std::string numbered(const std::string& place, int number)
{
    return number == 1 ? place : place + "." + std::to_string(number);
}

// The state folder's mapedit/ and the folders to make for it, outermost first.
std::vector<std::string> state_folders()
{
    std::vector<std::string> dirs;
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    // A relative or empty value is passed over. With HOME=/home/me alone the list is
    // /home/me/.local, /home/me/.local/state and /home/me/.local/state/mapedit.
    if (state && state[0] == '/') {
        dirs.push_back(state);
    } else if (home && home[0] == '/') {
        dirs.push_back(std::string(home) + "/.local");
        dirs.push_back(dirs.back() + "/state");
    } else {
        return dirs;
    }
    dirs.push_back(dirs.back() + "/mapedit");
    return dirs;
}

// The base places: beside the map, then under the state folder when there is one.
std::vector<std::string> base_places(const std::string& path, std::vector<std::string>& dirs)
{
    std::vector<std::string> places {path + RECOVERY_SUFFIX};
    std::string in_state = state_place(path, RECOVERY_SUFFIX, dirs);
    if (!in_state.empty())
        places.push_back(in_state);
    return places;
}

bool exists(const std::string& path)
{
    struct stat info;
    // lstat counts a link as taken even when its target is gone.
    return lstat(path.c_str(), &info) == 0;
}

bool write_piece(void* context, const char* data, std::size_t size)
{
    return write_whole_raw_file(*static_cast<int*>(context), data, size);
}

bool write_place(const char* place, const MapDocument& document, const MapBytes& bytes)
{
    // There is no O_TRUNC because the old content must stay until fstat has shown a regular file
    // of this user. O_NONBLOCK keeps a pipe at that name from hanging the open.
    int fd = open(place, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat info;
    bool ours = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
    bool written = ours && ftruncate(fd, 0) == 0 && write_map_pieces(document, bytes, write_piece, &fd) &&
                   fsync(fd) == 0;
    return close(fd) == 0 && written;
}

}

std::string state_place(const std::string& path, const char* suffix, std::vector<std::string>& folders)
{
    folders = state_folders();
    if (folders.empty())
        return "";
    char whole[PATH_MAX];
    // realpath fails for a map that does not exist yet, and then the path is used as given.
    // /maps/a.txt becomes %maps%a.txt.
    std::string name = realpath(path.c_str(), whole) ? whole : path;
    for (char& c : name) {
        if (c == '/')
            c = '%';
    }
    return folders.back() + "/" + name + suffix;
}

void RecoveryFile::prepare(const std::string& path, const std::string& reusable)
{
    std::vector<std::string> bases = base_places(path, state_dirs_);
    places_.clear();
    for (std::size_t b = 0; b < bases.size(); ++b) {
        if (b == 1)
            state_place_ = places_.size();
        int number = 1;
        // With the bare name and .2 taken, number stops at 3; reusable ends the search even though
        // its file exists.
        while (number < MOST_NUMBERED && numbered(bases[b], number) != reusable && exists(numbered(bases[b], number)))
            ++number;
        places_.push_back(numbered(bases[b], number));
    }
    // This index is past the last place, so keep makes no folders when there is no state folder.
    if (bases.size() == 1)
        state_place_ = places_.size();
}

// The paths were built by prepare, which has to run first; the pointer returned belongs to places_
// and holds until prepare runs again or the object goes.
const char* RecoveryFile::keep(const MapDocument& document, const MapBytes& bytes) const
{
    for (std::size_t p = 0; p < places_.size(); ++p) {
        if (p == state_place_) {
            // The result of mkdir is not looked at: an existing folder is fine, and a missing one
            // makes the open in write_place fail.
            for (const std::string& dir : state_dirs_)
                mkdir(dir.c_str(), 0700);
        }
        if (write_place(places_[p].c_str(), document, bytes))
            return places_[p].c_str();
    }
    return nullptr;
}

std::vector<std::string> RecoveryFile::left_for(const std::string& path)
{
    std::vector<std::string> dirs;
    std::vector<std::string> found;
    for (const std::string& base : base_places(path, dirs)) {
        // The loop goes on past a free number, since an earlier file may be gone while a later one
        // remains.
        for (int number = 1; number <= MOST_NUMBERED; ++number) {
            struct stat info;
            std::string place = numbered(base, number);
            if (stat(place.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                found.push_back(place);
        }
    }
    return found;
}
