#include "DemoPhrase.h"

#include <random>

namespace veranto
{
namespace
{
struct Note
{
    double startSeconds;
    double frequencyHz;
    float velocity;
    float pan; // -1 left .. +1 right
};

// An E minor / C / G / D strum-and-pick phrase.
const Note phrase[] = {
    // E minor strum
    { 0.00, 82.41, 0.9f, -0.3f },
    { 0.02, 123.47, 0.8f, -0.2f },
    { 0.04, 164.81, 0.8f, -0.1f },
    { 0.06, 196.00, 0.7f, 0.0f },
    { 0.08, 246.94, 0.7f, 0.1f },
    { 0.10, 329.63, 0.7f, 0.2f },
    // picked melody
    { 1.20, 329.63, 0.6f, 0.2f },
    { 1.55, 392.00, 0.6f, 0.2f },
    { 1.90, 493.88, 0.7f, 0.25f },
    { 2.25, 440.00, 0.6f, 0.2f },
    // C major strum
    { 2.70, 130.81, 0.9f, -0.2f },
    { 2.72, 164.81, 0.8f, -0.1f },
    { 2.74, 196.00, 0.8f, 0.0f },
    { 2.76, 261.63, 0.7f, 0.1f },
    { 2.78, 329.63, 0.7f, 0.2f },
    // G major strum
    { 4.10, 98.00, 0.9f, -0.3f },
    { 4.12, 123.47, 0.8f, -0.2f },
    { 4.14, 146.83, 0.8f, -0.1f },
    { 4.16, 196.00, 0.7f, 0.0f },
    { 4.18, 246.94, 0.7f, 0.1f },
    { 4.20, 392.00, 0.7f, 0.2f },
    // D major, then a final E minor with a high harmonic-rich pick
    { 5.50, 146.83, 0.9f, -0.1f },
    { 5.52, 220.00, 0.8f, 0.0f },
    { 5.54, 293.66, 0.8f, 0.1f },
    { 5.56, 369.99, 0.7f, 0.2f },
    { 6.80, 82.41, 1.0f, -0.3f },
    { 6.82, 123.47, 0.9f, -0.2f },
    { 6.84, 164.81, 0.9f, -0.1f },
    { 6.86, 196.00, 0.8f, 0.0f },
    { 6.88, 246.94, 0.8f, 0.1f },
    { 6.90, 329.63, 0.8f, 0.2f },
    { 7.40, 659.26, 0.5f, 0.3f },
};

// Karplus-Strong string with a damping low-pass and a pick-position comb.
void addPluckedString (juce::AudioBuffer<float>& out, double sampleRate, const Note& note, std::mt19937& rng)
{
    const int start = (int) std::lround (note.startSeconds * sampleRate);
    const int length = out.getNumSamples() - start;
    if (length <= 0)
        return;

    const double period = sampleRate / note.frequencyHz;
    const int delay = juce::jmax (2, (int) period);
    const float fraction = (float) (period - delay);
    std::vector<float> line ((size_t) delay + 1);

    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    float previous = 0.0f;
    for (auto& s : line)
    {
        // Slightly low-passed noise burst: a pick rather than a hammer.
        const float x = noise (rng);
        s = 0.5f * (x + previous);
        previous = x;
    }

    constexpr float decayPerPass = 0.996f; // sustain of a steel string
    const bool mono = out.getNumChannels() == 1;
    const float gainLeft = note.velocity * 0.22f * (mono ? 0.7071f : std::sqrt (0.5f * (1.0f - note.pan)));
    const float gainRight = note.velocity * 0.22f * std::sqrt (0.5f * (1.0f + note.pan));

    size_t readPos = 0;
    float last = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const size_t next = (readPos + 1) % line.size();
        const float current = line[readPos] + fraction * (line[next] - line[readPos]);
        const float damped = decayPerPass * 0.5f * (current + last);
        last = current;
        line[readPos] = damped;
        readPos = next;

        out.addSample (0, start + i, current * gainLeft);
        if (out.getNumChannels() > 1)
            out.addSample (1, start + i, current * gainRight);
    }
}

// A soft body resonance around 110 Hz and 220 Hz gives the dry strings a wooden box.
void applyBody (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        for (const auto [frequencyHz, q, gain] : { std::tuple { 110.0, 2.0, 1.8 }, std::tuple { 220.0, 3.0, 1.4 } })
        {
            auto coefficients = juce::IIRCoefficients::makePeakFilter (sampleRate, frequencyHz, q, (float) gain);
            juce::IIRFilter filter;
            filter.setCoefficients (coefficients);
            filter.processSamples (buffer.getWritePointer (ch), buffer.getNumSamples());
        }
    }
}
} // namespace

juce::AudioBuffer<float> DemoPhrase::render (double sampleRate, int numChannels)
{
    juce::AudioBuffer<float> buffer (numChannels, (int) std::lround (lengthSeconds * sampleRate));
    buffer.clear();

    std::mt19937 rng (1234567);
    for (const auto& note : phrase)
        addPluckedString (buffer, sampleRate, note, rng);

    applyBody (buffer, sampleRate);

    // Leave headroom like a real recording: peaks around -6 dBFS.
    const float peak = buffer.getMagnitude (0, buffer.getNumSamples());
    if (peak > 0.0f)
        buffer.applyGain (0.5f / peak);

    return buffer;
}
} // namespace veranto
