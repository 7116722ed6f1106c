#include "tests/model/scripted_rand.h"

#include <cstddef>

namespace {

std::vector<int> script;
std::size_t next = 0;
int calls = 0;

}  // namespace

void scripted_rand::Script(std::vector<int> values) {
    script = std::move(values);
    next = 0;
    calls = 0;
}

int scripted_rand::Calls() { return calls; }

// Replaces the C library's generator for this test binary only; the model's
// calls bind here at link time. Declared without <cstdlib> to avoid a clash with
// the library's own declaration.
extern "C" int rand() {
    const int call = calls++;
    if (next < script.size()) return script[next++];
    const int walk = call - static_cast<int>(script.size());
    const int cell = walk / 2;
    return walk % 2 == 0 ? cell / 40 : cell % 40;
}
