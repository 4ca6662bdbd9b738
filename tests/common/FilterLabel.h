#pragma once

// What an HPF or LPF choice's text promises, read from the text alone ("80 Hz (18 dB/oct)",
// "8 kHz (12 dB/oct)"): its corner and its order (6 dB per octave per order), and the Butterworth
// response that follows from them.

#include "common/SignalAnalysis.h"

#include <regex>
#include <stdexcept>
#include <string>

namespace signal_test
{
struct FilterLabel
{
    double cornerHz = 0.0;
    int order = 0;
};

inline FilterLabel readFilterLabel (const std::string& text)
{
    static const std::regex form (R"(^([0-9]+(?:\.[0-9]+)?) (k?)Hz \(([0-9]+) dB/oct\)$)");
    std::smatch m;
    if (! std::regex_match (text, m, form) || std::stoi (m[3]) % 6 != 0)
        throw std::invalid_argument ("not a filter choice's text: " + text);
    return { std::stod (m[1]) * (m[2].length() > 0 ? 1000.0 : 1.0), std::stoi (m[3]) / 6 };
}

inline double highPassOfLabel (const std::string& text, double f, double fs)
{
    const auto label = readFilterLabel (text);
    return butterworthHighPass (f, label.cornerHz, fs, label.order);
}

inline double lowPassOfLabel (const std::string& text, double f, double fs)
{
    const auto label = readFilterLabel (text);
    return butterworthLowPass (f, label.cornerHz, fs, label.order);
}
} // namespace signal_test
