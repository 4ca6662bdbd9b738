#pragma once

// Parameter ID strings: part of every saved project, never rename.
namespace ParamIds
{
inline constexpr const char* bypass = "BYPASS";
inline constexpr const char* inGain = "IN_GAIN";
inline constexpr const char* outGain = "OUT_GAIN";
inline constexpr const char* inputSource = "INPUT_SOURCE";
inline constexpr const char* hpfState = "HPF_STATE";
inline constexpr const char* lpfState = "LPF_STATE";
inline constexpr const char* cuerpo = "CUERPO";
inline constexpr const char* madera = "MADERA";
inline constexpr const char* foco = "FOCO";
inline constexpr const char* brillo = "BRILLO";
inline constexpr const char* compresor = "COMPRESOR";
inline constexpr const char* compRouting = "COMP_ROUTING";

inline constexpr int versionHint = 1;
} // namespace ParamIds
