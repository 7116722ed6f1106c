#include "run/lab_error.h"

#include <cstdio>

void Note(const std::string& text) { std::fprintf(stderr, "halvarine-lab: %s\n", text.c_str()); }
