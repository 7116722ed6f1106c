// What the lab's tests share beyond its files (tests/support/files.h): running
// the halvarine-lab executable, and the window's frame order replayed straight
// on the model as the oracle.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"
#include "tests/support/files.h"

struct LabResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs the built halvarine-lab with these arguments and waits for it.
LabResult RunLab(const std::vector<std::string>& args);

// Starts it without waiting; stdout and stderr go to files under folder.
int StartLab(const std::vector<std::string>& args, const std::string& folder);
// The same for any program, found on PATH when path has no slash.
int StartProgram(const std::string& path, const std::vector<std::string>& args, const std::string& folder);
LabResult RunProgram(const std::string& path, const std::vector<std::string>& args);
// Where the built halvarine-lab is.
std::string LabPath();
// Waits for a started one; the exit status, or 128 + signal.
int WaitLab(int pid);

// The window's run of one start second, made with the model's calls in the
// order of the window's frame: the statistics lines as printed, whether each
// frame's attempt moved an agent, and the grid after a chosen frame and at the end.
struct WindowRun {
    std::string lines;
    std::vector<bool> moved;
    bool converged = false;
    int presented = 0;
    std::int32_t gridAfter[GRID_SIZE][GRID_SIZE];   // after the attempt of frame `after`
    std::int32_t finalGrid[GRID_SIZE][GRID_SIZE];
};
WindowRun RunAsWindow(unsigned seed, int maxFrames, int after = 0);

// The picture the window shows for a grid, from the cell geometry alone: a
// square of 10 x 10 pixels per cell on a pitch of 12, black gutters.
std::uint32_t ExpectedPixel(const std::int32_t (&cells)[GRID_SIZE][GRID_SIZE], int x, int y);
