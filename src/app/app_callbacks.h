#pragma once

#include "platform/sdl/sdl_app.h"

// The program's four application callbacks, plus how long the loop may sleep between frames.
SDL_AppResult SDL_AppInit(void** appstate, int argc, char** argv);
SDL_AppResult SDL_AppIterate(void* appstate);
SDL_AppResult SDL_AppEvent(void* appstate, SDL_Event* event);
void SDL_AppQuit(void* appstate, SDL_AppResult result);
int AppIdleWaitMs(void* appstate);
