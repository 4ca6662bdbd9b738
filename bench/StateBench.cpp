// Restoring saved states at the size cap, shaped to be as costly as the check lets through, and
// hostile states it refuses: each must load or be refused in well under a millisecond per
// kilobyte (the "per_KiB" column is the CPU time per kilobyte of state).
#include "../tests/common/StateBlock.h"
#include "processor/StateBlockCheck.h"
#include "processor/VerantoAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace veranto;

namespace
{
std::string repeated (const std::string& text, size_t times)
{
    std::string result;
    for (size_t i = 0; i < times; ++i)
        result += text;
    return result;
}

constexpr size_t cap = StateBlockCheck::maxTextBytes;
const std::string root = "<PARAMETERS editorWidth=\"650\">", rootEnd = "</PARAMETERS>";

// Pads the last attribute value so that the text is exactly at the cap.
std::string padded (const std::string& head, const std::string& tail)
{
    return head + std::string (cap - head.size() - tail.size(), '7') + tail;
}

// As many elements as allowed, each with as many attributes as allowed, every name distinct (the
// framework interns each one).
std::string manyAttributes()
{
    const std::string first = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_", next = first + "0123456789.-";
    size_t name = 0;
    std::string elements;
    for (int e = 1; e < StateBlockCheck::maxElements; ++e)
    {
        elements += "<x";
        for (int a = 0; a < StateBlockCheck::maxAttributesPerElement; ++a, ++name)
            elements += std::string (" ") + first[name / next.size()] + next[name % next.size()] + "=\"\"";
        elements += "/>";
    }
    return padded ("<PARAMETERS editorWidth=\"650\" pad=\"", "\">" + elements + rootEnd);
}

// As many parameter elements as allowed, each naming a parameter, the values long numbers.
std::string manyElements()
{
    const char* ids[] = { "IN_GAIN", "CUERPO", "MADERA", "FOCO", "BRILLO", "COMPRESOR" };
    const size_t count = StateBlockCheck::maxElements - 1;
    const size_t digits = (cap - root.size() - rootEnd.size()) / count - 40;
    std::string text = root;
    for (size_t e = 0; e + 1 < count; ++e)
        text += std::string ("<PARAM id=\"") + ids[e % 6] + "\" value=\"0." + std::string (digits, '1') + "\"/>";
    return padded (text + "<PARAM id=\"FOCO\" value=\"0.", "\"/>" + rootEnd);
}

// Nested as deep as allowed, every level with long attribute values.
std::string deepNesting()
{
    const int levels = StateBlockCheck::maxDepth - 1;
    const size_t valueBytes = (cap - 200) / (size_t) levels;
    std::string text = root + "<PARAM id=\"CUERPO\" value=\"2\"/>";
    for (int d = 0; d < levels - 1; ++d)
        text += "<a v=\"" + std::string (valueBytes, 'v') + "\">";
    std::string tail = "\"/>";
    for (int d = 0; d < levels - 1; ++d)
        tail += "</a>";
    return padded (text + "<a v=\"", tail + rootEnd);
}

// One attribute value filling the cap: the width as a very long number.
std::string longValue()
{
    return padded ("<PARAMETERS editorWidth=\"", "\"><PARAM id=\"CUERPO\" value=\"2\"/>" + rootEnd);
}

// Character references filling the cap.
std::string references()
{
    const std::string head = root + "<PARAM id=\"CUERPO\" value=\"2\" r=\"";
    const std::string tail = "\"/>" + rootEnd;
    const std::string reference = "&#x10FFFF;";
    std::string text = head + repeated (reference, (cap - head.size() - tail.size()) / reference.size());
    return padded (text, tail);
}

// At the cap and well-formed to the last byte, then refused there: the whole text is scanned.
std::string refusedAtTheEnd()
{
    auto text = manyAttributes();
    text.back() = '!';
    return text;
}

std::string ownState()
{
    VerantoAudioProcessor p;
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

void restore (benchmark::State& state, const std::string& xml)
{
    const auto block = test::stateBlock (xml);
    VerantoAudioProcessor p;
    for (auto _ : state)
        p.setStateInformation (block.getData(), (int) block.getSize());

    const double kib = (double) block.getSize() / 1024.0;
    state.counters["KiB"] = kib;
    state.counters["per_KiB"] =
        benchmark::Counter (kib, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK_CAPTURE (restore, OwnState, ownState());
BENCHMARK_CAPTURE (restore, ManyAttributesAtCap, manyAttributes());
BENCHMARK_CAPTURE (restore, ManyElementsAtCap, manyElements());
BENCHMARK_CAPTURE (restore, DeepNestingAtCap, deepNesting());
BENCHMARK_CAPTURE (restore, LongValueAtCap, longValue());
BENCHMARK_CAPTURE (restore, ReferencesAtCap, references());
BENCHMARK_CAPTURE (restore, RefusedAtTheEndOfTheCap, refusedAtTheEnd());
BENCHMARK_CAPTURE (restore, RefusedEntityBomb,
                   std::string ("<!DOCTYPE x [ x x x <!ENTITY a \"&xxxxxa;\"> ]><PARAMETERS a=\"&a;\"/>"));
BENCHMARK_CAPTURE (restore, Refused26000Nested,
                   "<PARAMETERS>" + repeated ("<a>", 26000) + repeated ("</a>", 26000) + rootEnd);
BENCHMARK_CAPTURE (restore, Refused100000Attributes,
                   []
                   {
                       std::string text = "<PARAMETERS";
                       for (int i = 0; i < 100000; ++i)
                           text += " a" + std::to_string (i) + "=\"\"";
                       return text + "/>";
                   }());
