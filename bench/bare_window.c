/* The yardstick of the window's first frame: SDL set up as the game sets it
   up (its own renderer, no GL), one 640 x 400 frame presented in a window
   of twice that, then the wall clock (ms) printed.
   bare_window --rss W H: the yardstick of the window's memory instead: a
   640 x 400 picture of its own put in a streaming texture and shown in a
   window of W x H, then its resident memory (kB) printed. */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static long resident_kb(void) {
  char line[256];
  long kb = -1;
  FILE* f = fopen("/proc/self/status", "r");
  if (f == NULL) return -1;
  while (fgets(line, sizeof line, f) != NULL)
    if (strncmp(line, "VmRSS:", 6) == 0) kb = strtol(line + 6, NULL, 10);
  fclose(f);
  return kb;
}

int main(int argc, char** argv) {
  const int rss = argc == 4 && strcmp(argv[1], "--rss") == 0;
  const int w = rss ? atoi(argv[2]) : 1280, h = rss ? atoi(argv[3]) : 800;
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (w <= 0 || h <= 0 || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* win = SDL_CreateWindow("bare", 0, 0, w, h, SDL_WINDOW_HIDDEN);
  SDL_Renderer* r = SDL_CreateRenderer(win, -1, 0);
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 640, 400);
  SDL_RenderClear(r); SDL_RenderPresent(r); SDL_ShowWindow(win);
  if (rss) {
    static Uint32 picture[640 * 400];
    for (int i = 0; i < 640 * 400; ++i) picture[i] = (Uint32)i * 2654435761u;
    SDL_UpdateTexture(t, NULL, picture, 640 * 4);
  }
  SDL_RenderCopy(r, t, NULL, NULL); SDL_RenderPresent(r);
  if (rss) {
    SDL_Delay(300);  /* the window mapped and drawn, as the game's is when measured */
    printf("%ld\n", resident_kb());
  } else {
    struct timespec ts; clock_gettime(CLOCK_REALTIME, &ts);
    printf("%lld\n", ts.tv_sec * 1000LL + ts.tv_nsec / 1000000);
  }
  SDL_Quit();
  return 0;
}
