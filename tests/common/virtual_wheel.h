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

  // A virtual joystick of that kind attached: its index, or -1.
  static int attachDevice(SDL_JoystickType type, int axes, int buttons, int hats, const char* name) {
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = static_cast<Uint16>(type);
    d.naxes = static_cast<Uint16>(axes);
    d.nbuttons = static_cast<Uint16>(buttons);
    d.nhats = static_cast<Uint16>(hats);
    d.name = name;
    return SDL_JoystickAttachVirtualEx(&d);
  }

  // Empty when both are attached and open, else what failed.
  std::string attach() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return SDL_GetError();
    wheelIndex = attachDevice(SDL_JOYSTICK_TYPE_WHEEL, 4, 20, 1, "Test Racing Wheel");
    if (wheelIndex < 0) return SDL_GetError();
    leverIndex = attachDevice(SDL_JOYSTICK_TYPE_THROTTLE, 1, 2, 0, "Test Hand Brake");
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
