#pragma once

// The parameter IDs as the tests know them, written out apart from the control table: a renamed
// ID in the table fails the tests that use these, as it would break every saved project.
namespace ParamIds
{
inline constexpr const char *bypass = "BYPASS", *inGain = "IN_GAIN", *outGain = "OUT_GAIN",
                            *inputSource = "INPUT_SOURCE", *hpfState = "HPF_STATE", *lpfState = "LPF_STATE",
                            *cuerpo = "CUERPO", *madera = "MADERA", *foco = "FOCO", *brillo = "BRILLO",
                            *compresor = "COMPRESOR", *compRouting = "COMP_ROUTING";
} // namespace ParamIds
