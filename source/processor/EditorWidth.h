#pragma once

namespace veranto
{
// The editor's width in pixels: where it opens, the range the user can drag it to, and the range
// a restored state is clamped to. The height follows at the panel's 4:3.
namespace EditorWidth
{
inline constexpr int byDefault = 650;
inline constexpr int minimum = 480;
inline constexpr int maximum = 1600;
} // namespace EditorWidth
} // namespace veranto
