// Memory files and the throwing fatal error hook.
#include "fuzz_support.h"

#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

#include "fatal_error.h"

namespace {

// Unwinds out of the code that reported the error, back to the target's catch. Only the message
// pointer is carried, not a copy.
void throw_fatal(int code, const char* message)
{
    throw FatalErrorRaised {code, message};
}

}

void catch_fatal_errors()
{
    set_fatal_error_hook(throw_fatal);
}

void attach_bytes(TextInput& input, const std::uint8_t* data, std::size_t size, std::size_t read_limit)
{
    int fd = memfd_create("fuzz", MFD_CLOEXEC);
    if (fd < 0)
        std::abort();
    for (std::size_t done = 0; done < size;) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
    // Writing left the offset at the end, where the reader would find no bytes.
    lseek(fd, 0, SEEK_SET);
    attach_text_input(input, fd);
    // A read of 0 bytes would look like the end of the file.
    input.read_limit = read_limit == 0 ? 1 : read_limit;
}
