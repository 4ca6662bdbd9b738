#pragma once

// Parameter ID strings: part of every saved project, never rename.
namespace ParamIds
{
inline constexpr const char *bypass = "BYPASS", *inGain = "IN_GAIN", *outGain = "OUT_GAIN",
                            *inputSource = "INPUT_SOURCE", *hpfState = "HPF_STATE", *lpfState = "LPF_STATE",
                            *cuerpo = "CUERPO", *madera = "MADERA", *foco = "FOCO", *brillo = "BRILLO",
                            *compresor = "COMPRESOR", *compRouting = "COMP_ROUTING";

inline constexpr int versionHint = 1;
} // namespace ParamIds
