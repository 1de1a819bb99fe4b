#pragma once
// A virtual racing wheel (4 axes, 20 buttons, one hat) and a hand-brake
// lever (1 axis, 2 buttons) through SDL's virtual joysticks, for the tests
// of the device layer and the wheel driver. The pedals rest at their top.
#include <SDL.h>

#include <string>

namespace kvotest {

struct VirtualWheel {
  int wheelIndex = -1, leverIndex = -1;
  SDL_Joystick* wheel = nullptr;
  SDL_Joystick* lever = nullptr;

  // Empty when both are attached and open, else what failed.
  std::string attach() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return SDL_GetError();
    SDL_VirtualJoystickDesc w;
    SDL_zero(w);
    w.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    w.type = SDL_JOYSTICK_TYPE_WHEEL;
    w.naxes = 4;
    w.nbuttons = 20;
    w.nhats = 1;
    w.name = "Test Racing Wheel";
    wheelIndex = SDL_JoystickAttachVirtualEx(&w);
    if (wheelIndex < 0) return SDL_GetError();
    SDL_VirtualJoystickDesc l;
    SDL_zero(l);
    l.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    l.type = SDL_JOYSTICK_TYPE_THROTTLE;
    l.naxes = 1;
    l.nbuttons = 2;
    l.name = "Test Hand Brake";
    leverIndex = SDL_JoystickAttachVirtualEx(&l);
    if (leverIndex < 0) return SDL_GetError();
    wheel = SDL_JoystickOpen(wheelIndex);
    lever = SDL_JoystickOpen(leverIndex);
    if (!wheel || !lever) return "the virtual joysticks do not open";
    for (int a = 1; a < 4; ++a) SDL_JoystickSetVirtualAxis(wheel, a, 32767);
    SDL_JoystickUpdate();
    return "";
  }

  void detach() {
    if (wheel) SDL_JoystickClose(wheel);
    if (lever) SDL_JoystickClose(lever);
    wheel = lever = nullptr;
    // The higher index first: detaching shifts the ones above it.
    SDL_JoystickDetachVirtual(leverIndex > wheelIndex ? leverIndex : wheelIndex);
    SDL_JoystickDetachVirtual(leverIndex > wheelIndex ? wheelIndex : leverIndex);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
};

}  // namespace kvotest
