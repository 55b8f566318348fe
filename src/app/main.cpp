// The editor's entry: hands control to the application-callback loop, whose final result is the exit
// status (0 after a normal quit, 1 after a start-up failure or the help text).

#include "app/app_callbacks.h"

int main(int argc, char** argv) {
    vivozezaz::platform::AppCallbacks callbacks;
    callbacks.init = SDL_AppInit;
    callbacks.iterate = SDL_AppIterate;
    callbacks.event = SDL_AppEvent;
    callbacks.quit = SDL_AppQuit;
    callbacks.idleWaitMs = AppIdleWaitMs;
    return vivozezaz::platform::RunAppCallbacks(argc, argv, callbacks);
}
