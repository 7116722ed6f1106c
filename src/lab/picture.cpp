#include "picture.h"

CPicture::CPicture()
    : buffer_(static_cast<std::size_t>(WINDOW_SIZE) * WINDOW_SIZE) {
    canvas_.width = WINDOW_SIZE;
    canvas_.height = WINDOW_SIZE;
    canvas_.pixels = buffer_.data();
    // With a buffer, Clear only writes memory, as in the window's set-up.
    canvas_.Clear(BACKGROUND);
}

void CPicture::Draw() { DrawGrid(canvas_, PALETTE); }
