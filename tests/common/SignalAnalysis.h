#pragma once

// Signals and their analysis for the tests, and analytic reference responses computed here from
// textbook formulas, independently of the code under test.

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace signal_test
{
constexpr double pi = 3.14159265358979323846;

inline double toDb (double linear) { return 20.0 * std::log10 (linear); }
inline double fromDb (double dB) { return std::pow (10.0, dB / 20.0); }

// amplitude · sin(2π f n / fs + phase) for n = startIndex ...
inline std::vector<float> makeSine (double freq, double fs, int numSamples, double amplitude = 1.0, double phase = 0.0,
                                    long startIndex = 0)
{
    std::vector<float> v (static_cast<size_t> (numSamples));
    for (int i = 0; i < numSamples; ++i)
        v[static_cast<size_t> (i)] = static_cast<float> (
            amplitude * std::sin (2.0 * pi * freq * static_cast<double> (startIndex + i) / fs + phase));
    return v;
}

struct SineFit
{
    double amplitude = 0.0;
    double phase = 0.0; // of a·sin(ωn) + b·cos(ωn): amplitude·sin(ωn + phase)
    double dc = 0.0;
};

// Least-squares fit of a·sin(ωn) + b·cos(ωn) + c over x[0 .. count), with n = startIndex + i.
// Exact for a pure sine plus offset, whatever the window length.
inline SineFit fitSine (const float* x, int count, double freq, double fs, long startIndex = 0)
{
    const double w = 2.0 * pi * freq / fs;
    double m[3][3] = {};
    double r[3] = {};
    for (int i = 0; i < count; ++i)
    {
        const double n = static_cast<double> (startIndex + i);
        const double basis[3] = { std::sin (w * n), std::cos (w * n), 1.0 };
        for (int a = 0; a < 3; ++a)
        {
            r[a] += basis[a] * static_cast<double> (x[i]);
            for (int b = 0; b < 3; ++b)
                m[a][b] += basis[a] * basis[b];
        }
    }
    // Gaussian elimination with partial pivoting on the 3×3 normal equations.
    int idx[3] = { 0, 1, 2 };
    for (int col = 0; col < 3; ++col)
    {
        int best = col;
        for (int row = col + 1; row < 3; ++row)
            if (std::abs (m[idx[row]][col]) > std::abs (m[idx[best]][col]))
                best = row;
        std::swap (idx[col], idx[best]);
        for (int row = col + 1; row < 3; ++row)
        {
            const double f = m[idx[row]][col] / m[idx[col]][col];
            for (int k = col; k < 3; ++k)
                m[idx[row]][k] -= f * m[idx[col]][k];
            r[idx[row]] -= f * r[idx[col]];
        }
    }
    double sol[3] = {};
    for (int col = 2; col >= 0; --col)
    {
        double s = r[idx[col]];
        for (int k = col + 1; k < 3; ++k)
            s -= m[idx[col]][k] * sol[k];
        sol[col] = s / m[idx[col]][col];
    }
    SineFit fit;
    fit.amplitude = std::hypot (sol[0], sol[1]);
    fit.phase = std::atan2 (sol[1], sol[0]);
    fit.dc = sol[2];
    return fit;
}

// Amplitude of the component at frequency over [start, start + length): a single-bin DFT over
// whole periods, so neighbouring harmonics do not leak in.
inline double amplitudeAt (const std::vector<float>& x, double frequency, double rate, size_t start, size_t length)
{
    const double periodSamples = rate / frequency;
    length = (size_t) (std::floor ((double) length / periodSamples) * periodSamples);
    std::complex<double> acc;
    for (size_t i = 0; i < length; ++i)
        acc += (double) x[start + i] * std::polar (1.0, -2.0 * pi * frequency * (double) (start + i) / rate);
    return 2.0 * std::abs (acc) / (double) length;
}

//==============================================================================
// Analytic responses. Digital designs made by the bilinear transform with the cutoff
// pre-warped have exactly the analog response at the warped frequency ratio
// Ω = tan(π f / fs) / tan(π fc / fs).

inline double warpedRatio (double f, double fc, double fs) { return std::tan (pi * f / fs) / std::tan (pi * fc / fs); }

// Butterworth magnitude of order n: low-pass 1/sqrt(1 + Ω^2n), high-pass 1/sqrt(1 + Ω^-2n).
inline double butterworthLowPass (double f, double fc, double fs, int order)
{
    return 1.0 / std::sqrt (1.0 + std::pow (warpedRatio (f, fc, fs), 2.0 * order));
}

inline double butterworthHighPass (double f, double fc, double fs, int order)
{
    return 1.0 / std::sqrt (1.0 + std::pow (warpedRatio (f, fc, fs), -2.0 * order));
}

// Second-order section with an arbitrary Q (analog 1/(s² + s/Q + 1) and s²/(...)).
inline double secondOrderLowPass (double f, double fc, double fs, double q)
{
    const std::complex<double> s (0.0, warpedRatio (f, fc, fs));
    return std::abs (1.0 / (s * s + s / q + 1.0));
}

inline double secondOrderHighPass (double f, double fc, double fs, double q)
{
    const std::complex<double> s (0.0, warpedRatio (f, fc, fs));
    return std::abs (s * s / (s * s + s / q + 1.0));
}

// The state-variable EQ band as the bilinear transform of its analog prototype:
// bell H(s) = 1 + (G - 1)·k·s / (s² + k·s + 1), low shelf H(s) = 1 + (G - 1) / (s² + k·s + 1),
// with s normalised to the (capped) centre frequency and k = 1/Q.
inline std::complex<double> svfResponse (double f, double fc, double fs, double q, double gain, bool lowShelf)
{
    const std::complex<double> s (0.0, warpedRatio (f, fc, fs));
    const double k = 1.0 / q;
    const auto den = s * s + k * s + 1.0;
    return lowShelf ? 1.0 + (gain - 1.0) / den : 1.0 + (gain - 1.0) * k * s / den;
}

inline double svfMagnitude (double f, double fc, double fs, double q, double gainDb, bool lowShelf = false)
{
    return std::abs (svfResponse (f, fc, fs, q, fromDb (gainDb), lowShelf));
}

// The cookbook high shelf (A = sqrt(gain)) evaluated on the unit circle.
inline double highShelfMagnitude (double f, double fc, double rate, double q, double gainDb)
{
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * pi * fc / rate;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double cw = std::cos (w0);
    const double sa = 2.0 * std::sqrt (a) * alpha;
    const double b0 = a * ((a + 1) + (a - 1) * cw + sa);
    const double b1 = -2 * a * ((a - 1) + (a + 1) * cw);
    const double b2 = a * ((a + 1) + (a - 1) * cw - sa);
    const double a0 = (a + 1) - (a - 1) * cw + sa;
    const double a1 = 2 * ((a - 1) - (a + 1) * cw);
    const double a2 = (a + 1) - (a - 1) * cw - sa;
    const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * f / rate);
    return std::abs ((b0 + b1 * z1 + b2 * z1 * z1) / (a0 + a1 * z1 + a2 * z1 * z1));
}

//==============================================================================
// The same designs as filters in double precision, for comparing waveforms.

struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0; // a0 = 1
    double z1 = 0, z2 = 0;

    double process (double x)
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The bilinear transform, pre-warped at fc, of (n2 s² + n1 s + n0) / (s² + d1 s + d0), s
// normalised to fc.
inline Biquad bilinear (double fc, double fs, double n2, double n1, double n0, double d1, double d0)
{
    const double c = 1.0 / std::tan (pi * std::min (fc, 0.45 * fs) / fs); // s = c (1 - z⁻¹) / (1 + z⁻¹)
    const double a0 = c * c + d1 * c + d0;
    Biquad q;
    q.b0 = (n2 * c * c + n1 * c + n0) / a0;
    q.b1 = 2.0 * (n0 - n2 * c * c) / a0;
    q.b2 = (n2 * c * c - n1 * c + n0) / a0;
    q.a1 = 2.0 * (d0 - c * c) / a0;
    q.a2 = (c * c - d1 * c + d0) / a0;
    return q;
}

// The state-variable bell: 1 + (G - 1) k s / (s² + k s + 1), k = 1/Q.
inline Biquad bellFilter (double fc, double fs, double q, double gainDb)
{
    const double k = 1.0 / q;
    return bilinear (fc, fs, 1.0, fromDb (gainDb) * k, 1.0, k, 1.0);
}

// The cookbook high shelf (see highShelfMagnitude).
inline Biquad highShelfFilter (double fc, double fs, double q, double gainDb)
{
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * pi * std::min (fc, 0.45 * fs) / fs;
    const double cw = std::cos (w0), sa = 2.0 * std::sqrt (a) * std::sin (w0) / (2.0 * q);
    const double a0 = (a + 1) - (a - 1) * cw + sa;
    Biquad f;
    f.b0 = a * ((a + 1) + (a - 1) * cw + sa) / a0;
    f.b1 = -2 * a * ((a - 1) + (a + 1) * cw) / a0;
    f.b2 = a * ((a + 1) + (a - 1) * cw - sa) / a0;
    f.a1 = 2 * ((a - 1) - (a + 1) * cw) / a0;
    f.a2 = ((a + 1) - (a - 1) * cw - sa) / a0;
    return f;
}
} // namespace signal_test
