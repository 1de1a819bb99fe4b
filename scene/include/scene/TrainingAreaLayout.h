#pragma once
// Where the training area's elements stand in its own frame: the cones,
// the posts of the two arcs, the board and the two gates. The scene model
// places them there; the demo's models of the ground are made to fit.
namespace kvo1make::training {

inline constexpr float kConeX[4] = {0, -8, -16, -24};
inline constexpr float kArc1[20][2] = {
    {-46.829f, -16.0f},    {-47.532f, -17.759f}, {-48.504f, -19.35f},  {-49.773f, -20.923f},
    {-51.612f, -21.962f},  {-53.628f, -22.347f}, {-55.449f, -22.516f}, {-57.567f, -22.225f},
    {-59.073f, -21.478f},  {-60.56f, -20.021f},  {-61.473f, -18.466f}, {-61.898f, -16.793f},
    {-62.025f, -15.106f},  {-61.945f, -13.516f}, {-61.668f, -12.03f},  {-60.958f, -10.648f},
    {-60.251f, -9.394f},   {-59.318f, -8.39f},   {-58.2f, -7.586f},    {-56.967f, -7.163f}};
inline constexpr float kArc2[20][2] = {
    {-44.554f, -16.708f}, {-45.446f, -18.635f}, {-46.677f, -20.703f}, {-48.402f, -22.748f},
    {-50.749f, -24.098f}, {-53.371f, -24.599f}, {-55.738f, -24.819f}, {-58.218f, -24.565f},
    {-60.544f, -23.47f},  {-62.419f, -21.575f}, {-63.607f, -19.554f}, {-64.122f, -17.379f},
    {-64.275f, -15.186f}, {-64.149f, -13.119f}, {-63.831f, -11.188f}, {-62.9f, -9.391f},
    {-61.926f, -7.76f},   {-60.782f, -6.456f},  {-59.404f, -5.468f},  {-57.712f, -4.844f}};
inline constexpr float kBoard[8][3] = {
    {-39.127f, 5.233f, 0},     {-39.127f, 5.533f, 0},     {-39.627f, 5.533f, 0.15f},
    {-39.627f, 5.233f, 0.15f}, {-46.627f, 5.533f, 0.15f}, {-46.627f, 5.233f, 0.15f},
    {-47.127f, 5.233f, 0},     {-47.127f, 5.533f, 0}};
inline constexpr float kFrontGate[4][2] = {{-67.432f, 0}, {-68.828f, 0}, {-67.432f, 2.762f}, {-68.828f, 2.762f}};
inline constexpr float kBackGate[4][2] = {
    {-51.257f, 9.363f}, {-51.257f, 10.766f}, {-48.568f, 9.363f}, {-48.568f, 10.766f}};

}  // namespace kvo1make::training
