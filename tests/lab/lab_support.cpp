#include "tests/lab/lab_support.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Runs body with standard output going to a temporary file; returns what it wrote.
template <typename Body>
std::string CaptureStdout(Body body) {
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

int StatusOf(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

}  // namespace

void ScratchTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "halvarine-lab-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
}

void ScratchTest::TearDown() { std::filesystem::remove_all(dir_); }

std::vector<std::string> ScratchTest::Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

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
        std::vector<std::string> copies = args;
        for (std::string& arg : copies) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execvp(program.c_str(), argv.data());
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
    if (mkdtemp(pattern.data()) == nullptr) return {};
    LabResult result;
    result.status = WaitLab(StartProgram(path, args, pattern));
    result.out = ReadText(pattern + "/stdout");
    result.err = ReadText(pattern + "/stderr");
    std::filesystem::remove_all(pattern);
    return result;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    return fields;
}

Image ReadPng(const std::string& path) {
    Image image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        ADD_FAILURE() << "cannot read " << path << ": " << png.message;
        return image;
    }
    // BGRA in memory is the little-endian word 0xAARRGGBB.
    png.format = PNG_FORMAT_BGRA;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.words.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    if (png_image_finish_read(&png, nullptr, image.words.data(), 0, nullptr) == 0)
        ADD_FAILURE() << "cannot decode " << path << ": " << png.message;
    return image;
}

std::vector<GifFrame> ReadGif(const std::string& path, const std::vector<int>& composed) {
    std::vector<GifFrame> frames;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) {
        ADD_FAILURE() << "cannot open " << path << ": " << GifErrorString(error);
        return frames;
    }
    if (DGifSlurp(gif) == GIF_ERROR) {
        ADD_FAILURE() << "cannot decode " << path << ": " << GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return frames;
    }
    Image screen;
    screen.width = gif->SWidth;
    screen.height = gif->SHeight;
    screen.words.assign(static_cast<std::size_t>(screen.width) * static_cast<std::size_t>(screen.height), 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& saved = gif->SavedImages[i];
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        const ColorMapObject* map = saved.ImageDesc.ColorMap != nullptr ? saved.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& desc = saved.ImageDesc;
        for (int y = 0; y < desc.Height; ++y) {
            for (int x = 0; x < desc.Width; ++x) {
                const int index = saved.RasterBits[y * desc.Width + x];
                if (index == control.TransparentColor) continue;
                const GifColorType c = map->Colors[index];
                screen.words[static_cast<std::size_t>((desc.Top + y) * screen.width + desc.Left + x)] =
                    0xFF000000u | static_cast<std::uint32_t>(c.Red) << 16 | static_cast<std::uint32_t>(c.Green) << 8 |
                    c.Blue;
            }
        }
        const bool keep = i + 1 == gif->ImageCount ||
                          std::find(composed.begin(), composed.end(), i) != composed.end();
        frames.push_back(GifFrame{desc.Left, desc.Top, desc.Width, desc.Height, control.DelayTime,
                                  keep ? screen : Image{}});
    }
    DGifCloseFile(gif, &error);
    return frames;
}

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
    if (x % 12 >= 10 || y % 12 >= 10) return 0xFF000000u;
    return COLOURS[cells[x / 12][y / 12]];
}
