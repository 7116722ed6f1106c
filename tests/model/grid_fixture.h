// Builds small scenes on the model's global grid for tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "model/model.h"

struct Placement {
    int x, y, code;
};

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearGrid();
        std::memset(content, 0, sizeof content);
    }

    static void Place(std::initializer_list<Placement> cells) {
        for (const Placement& p : cells) grid[p.x][p.y] = p.code;
    }

    // Fills whole columns [first, last] with one code.
    static void FillColumns(int first, int last, int code) {
        for (int x = first; x <= last; ++x)
            for (int y = 0; y < GRID_SIZE; ++y) grid[x][y] = code;
    }

    static int CountCode(int code) {
        int n = 0;
        for (auto& column : grid)
            for (int cell : column) n += cell == code;
        return n;
    }
};
