// Bringing the screen's picture to the window's size. Sharp (the default):
// enlarged by whole numbers with nearest-neighbour to at least the target's
// size, then brought down to it with bilinear filtering, so that an edge
// blends over at most one pixel and whole-number sizes come out exact.
// Nearest and linear are the plain one-step filters. Desktop only.
#pragma once

#include <SDL.h>

#include "host/host.h"

namespace host::sdl {

// The whole-number factors of the sharp enlargement: the smallest that make
// the source at least as large as the target, at least 1, each way.
struct SharpFactors {
  int x, y;
};
SharpFactors SharpFactorsFor(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

class Scaler {
 public:
  Scaler() = default;
  Scaler(const Scaler&) = delete;
  Scaler& operator=(const Scaler&) = delete;
  ~Scaler() { Reset(); }

  // Draws from (a part of source) onto the renderer's current target at to.
  // Returns false with SDL's error when the renderer cannot.
  bool Draw(SDL_Renderer* renderer, SDL_Texture* source, const SDL_Rect& from, const SDL_Rect& to,
            ScaleFilter filter);
  // Frees the enlarged picture (before its renderer goes).
  void Reset();

 private:
  SDL_Texture* enlarged_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace host::sdl
