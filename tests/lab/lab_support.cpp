/*
 * Gives the lab tests two independent sources to compare. One starts a program in a child process,
 * sends its output to files in a folder, and turns the wait result into a single status number.
 * The other drives the model's global grid in this process and captures what it prints.
 * ExpectedPixel then turns a grid into colours without using any drawing code.
 */
#include "tests/lab/lab_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Runs body with standard output going to a temporary file; returns what it wrote.
template <typename Body>
std::string CaptureStdout(Body body) {
    // Text already buffered must leave before the descriptor is switched, or it would end up in
    // the capture. The flush after body does the reverse, pushing its text into the sink before
    // stdout is restored.
    std::fflush(stdout);
    FILE* sink = std::tmpfile();
    const int saved = dup(STDOUT_FILENO);
    dup2(fileno(sink), STDOUT_FILENO);
    body();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string text;
    std::rewind(sink);
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, sink)) > 0) text.append(chunk, got);
    std::fclose(sink);
    return text;
}

// A child killed by signal 9 gives 137; a result that is neither an exit nor a signal gives -1.
int StatusOf(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

}  // namespace

int StartLab(const std::vector<std::string>& args, const std::string& folder) {
    return StartProgram(HALVARINE_LAB_PATH, args, folder);
}

std::string LabPath() { return HALVARINE_LAB_PATH; }

int StartProgram(const std::string& path, const std::vector<std::string>& args, const std::string& folder) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open((folder + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((folder + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        std::vector<char*> argv;
        std::string program = path;
        argv.push_back(program.data());
        // execvp takes writable char pointers and a null at the end, so the const arguments are
        // copied first.
        std::vector<std::string> copies = args;
        for (std::string& arg : copies) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execvp(program.c_str(), argv.data());
        // Reached just when execvp fails; the caller then sees 127 from WaitLab. _exit keeps the
        // child from running the test process's exit handlers.
        _exit(127);
    }
    return pid;
}

int WaitLab(int pid) {
    int raw = 0;
    waitpid(pid, &raw, 0);
    return StatusOf(raw);
}

LabResult RunLab(const std::vector<std::string>& args) { return RunProgram(HALVARINE_LAB_PATH, args); }

LabResult RunProgram(const std::string& path, const std::vector<std::string>& args) {
    std::string pattern = (std::filesystem::temp_directory_path() / "halvarine-lab-run-XXXXXX").string();
    // mkdtemp fills in the X's in place, so pattern becomes the folder's name. On failure the
    // result keeps its status of -1.
    if (mkdtemp(pattern.data()) == nullptr) return {};
    LabResult result;
    result.status = WaitLab(StartProgram(path, args, pattern));
    result.out = ReadText(pattern + "/stdout");
    result.err = ReadText(pattern + "/stderr");
    std::filesystem::remove_all(pattern);
    return result;
}

// Overwrites the model's global grid. If frame 30 finds nobody unhappy, its statistics are still
// printed and moved gets a 30th entry, false, but presented stays at 29. With after at 0, or past
// the last attempt, gridAfter is never filled.
WindowRun RunAsWindow(unsigned seed, int maxFrames, int after) {
    WindowRun run;
    run.lines = CaptureStdout([&] {
        std::srand(seed);
        ClearGrid();
        SeedGrid();
        for (int frame = 1; frame <= maxFrames; ++frame) {
            const Evaluation pass = EvaluateAgents();
            PrintStatistics(pass.likenessSum, pass.unhappyCount);
            if (pass.unhappyCount == 0) {
                run.converged = true;
                run.moved.push_back(false);
                break;
            }
            // The attempt's outcome is read from the grid itself, by comparing it with a copy
            // taken just before.
            std::int32_t before[GRID_SIZE][GRID_SIZE];
            std::memcpy(before, grid, sizeof grid);
            AttemptRelocation();
            run.moved.push_back(std::memcmp(before, grid, sizeof grid) != 0);
            ++run.presented;
            if (frame == after) std::memcpy(run.gridAfter, grid, sizeof grid);
        }
    });
    std::memcpy(run.finalGrid, grid, sizeof grid);
    return run;
}

std::uint32_t ExpectedPixel(const std::int32_t (&cells)[GRID_SIZE][GRID_SIZE], int x, int y) {
    constexpr std::uint32_t COLOURS[] = {0xFF464646u, 0xFFDC0000u, 0xFF009600u};
    // Pixels 0 to 9 of each 12 are the square: x = 21 is the last column of cell 1, and x = 22 is
    // gutter. The first index of cells is the column, and the cell's value picks the colour.
    if (x % 12 >= 10 || y % 12 >= 10) return 0xFF000000u;
    return COLOURS[cells[x / 12][y / 12]];
}
