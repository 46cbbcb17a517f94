// SPDX-License-Identifier: MIT
// The floor for bench/idle_cpu.sh: an SDL window that does nothing but wait
// for events, drawn once and again only when the window asks for it.
#include <SDL.h>

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("wait_events", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720, 0);
  SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (renderer == nullptr) return 1;
  SDL_Event event{};
  do {
    if (event.type == SDL_WINDOWEVENT || event.type == 0) {
      SDL_RenderClear(renderer);
      SDL_RenderPresent(renderer);
    }
  } while (SDL_WaitEvent(&event) != 0 && event.type != SDL_QUIT);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
