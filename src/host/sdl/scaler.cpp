// The sharp scaler: a whole-number nearest-neighbour enlargement in a render
// target, brought to the window's size with bilinear filtering.
#include "host/sdl/scaler.h"

#include <algorithm>

namespace host::sdl {

namespace {

int AtLeast(int source, int target) { return std::max(1, (target + source - 1) / source); }

}  // namespace

SharpFactors SharpFactorsFor(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
  return SharpFactors{AtLeast(sourceWidth, targetWidth), AtLeast(sourceHeight, targetHeight)};
}

bool Scaler::Draw(SDL_Renderer* renderer, SDL_Texture* source, const SDL_Rect& from, const SDL_Rect& to,
                  ScaleFilter filter) {
  if (filter != ScaleFilter::Sharp) {
    SDL_SetTextureScaleMode(source, filter == ScaleFilter::Nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    return SDL_RenderCopy(renderer, source, &from, &to) == 0;
  }
  const SharpFactors factors = SharpFactorsFor(from.w, from.h, to.w, to.h);
  const int width = from.w * factors.x, height = from.h * factors.y;
  if (enlarged_ == nullptr || width != width_ || height != height_) {
    Reset();
    enlarged_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (enlarged_ == nullptr) return false;
    width_ = width;
    height_ = height;
    SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
  }
  SDL_Texture* const target = SDL_GetRenderTarget(renderer);
  SDL_SetTextureScaleMode(source, SDL_ScaleModeNearest);
  const SDL_Rect whole{0, 0, width, height};
  const bool enlarged = SDL_SetRenderTarget(renderer, enlarged_) == 0 &&
                        SDL_RenderCopy(renderer, source, &from, &whole) == 0;
  if (SDL_SetRenderTarget(renderer, target) != 0 || !enlarged) return false;
  return SDL_RenderCopy(renderer, enlarged_, &whole, &to) == 0;
}

void Scaler::Reset() {
  if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
  enlarged_ = nullptr;
  width_ = height_ = 0;
}

}  // namespace host::sdl
