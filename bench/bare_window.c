/* The yardstick of the window's first frame: SDL set up as the game sets it
   up (its own renderer, no GL), one 640 x 400 frame presented in a window
   of twice that, then the wall clock (ms) printed. */
#include <SDL.h>
#include <stdio.h>
#include <time.h>
int main(void) {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* w = SDL_CreateWindow("bare", 0, 0, 1280, 800, SDL_WINDOW_HIDDEN);
  SDL_Renderer* r = SDL_CreateRenderer(w, -1, 0);
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 640, 400);
  SDL_RenderClear(r); SDL_RenderPresent(r); SDL_ShowWindow(w);
  SDL_RenderCopy(r, t, NULL, NULL); SDL_RenderPresent(r);
  struct timespec ts; clock_gettime(CLOCK_REALTIME, &ts);
  printf("%lld\n", ts.tv_sec * 1000LL + ts.tv_nsec / 1000000);
  SDL_Quit();
  return 0;
}
