#include "bench/peak_memory.h"

#include <sys/wait.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstring>
#include <fstream>
#include <string>

namespace {

// Kilobytes of a /proc/self/status line ("VmRSS:", "VmHWM:"), or -1.
long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, std::strlen(field), field) == 0) return std::stol(line.substr(std::strlen(field)));
    return -1;
}

}  // namespace

double PeakResidentRise(const std::function<void()>& work) {
    int channel[2];
    if (pipe(channel) != 0) return -1.0;
    const pid_t child = fork();
    if (child < 0) return -1.0;
    if (child == 0) {
        // Free memory this process inherited goes back to the system first,
        // or the work would reuse it without a rise; then 5 resets the peak
        // to the memory resident now.
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        double figure = -1.0;
        if (std::ofstream("/proc/self/clear_refs") << "5") {
            const long before = StatusKilobytes("VmRSS:");
            work();
            const long peak = StatusKilobytes("VmHWM:");
            if (before >= 0 && peak >= 0) figure = static_cast<double>(peak - before) * 1024.0;
        }
        const ssize_t written = write(channel[1], &figure, sizeof figure);
        _exit(written == static_cast<ssize_t>(sizeof figure) ? 0 : 1);
    }
    close(channel[1]);
    double figure = -1.0;
    if (read(channel[0], &figure, sizeof figure) != static_cast<ssize_t>(sizeof figure)) figure = -1.0;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return figure;
}
