// veranto-lv2-turtle-fix: corrects the LV2 bundle's dsp.ttl after the framework has written it.
//
// --choice-values  JUCE 7's writer gives the scale points of a choice parameter the normalised
//                  values 0, 0.5, 1 while declaring its range as the plain choice index 0..2, so
//                  hosts offering "LINE 1" set 0.5 and the plug-in selects "MIC". Each scale point
//                  gets its place on the declared range instead (0, 1, 2), as JUCE 8 writes them.
//                  The build passes this only for JUCE 7.
// --homepage URL   The maintainer's homepage and mailbox are written as empty IRIs, which tools
//                  resolve to the file itself: the homepage is set, the empty mailbox dropped.
//
// Nothing else in the file changes; running it twice changes nothing more. Plain C++, no JUCE: it
// runs during the plug-in's build.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
bool readNumber (const std::string& block, const std::string& key, double& value)
{
    const auto at = block.find (key);
    if (at == std::string::npos)
        return false;
    char* end = nullptr;
    const auto text = block.c_str() + at + key.size();
    value = std::strtod (text, &end);
    return end != text;
}

std::string formatted (double value)
{
    std::ostringstream os;
    os << (float) value;
    return os.str();
}

// One parameter's block, from "plug:ID" to the " ." that ends it: its scale points moved onto
// its range, in their order.
std::string spreadScalePoints (std::string block)
{
    const std::string valueKey = "rdf:value ";
    double minimum = 0, maximum = 0;
    if (! readNumber (block, "lv2:minimum ", minimum) || ! readNumber (block, "lv2:maximum ", maximum))
        return block;

    std::vector<size_t> positions;
    for (auto at = block.find (valueKey); at != std::string::npos; at = block.find (valueKey, at + 1))
        positions.push_back (at + valueKey.size());
    if (positions.size() < 2)
        return block;

    // From the last, so that earlier positions stay valid.
    const auto steps = (double) (positions.size() - 1);
    for (size_t k = positions.size(); k-- > 0;)
    {
        const auto start = positions[k];
        const auto end = block.find (' ', start);
        block.replace (start, end - start, formatted (minimum + (maximum - minimum) * (double) k / steps));
    }
    return block;
}

std::string fixChoiceValues (const std::string& text)
{
    std::string result;
    size_t done = 0;
    for (auto point = text.find ("lv2:scalePoint"); point != std::string::npos; point = text.find ("lv2:scalePoint", point + 1))
    {
        const auto begin = text.rfind ("\nplug:", point);
        const auto end = text.find (" .\n", point);
        if (begin == std::string::npos || end == std::string::npos || begin < done)
            continue;
        result += text.substr (done, begin - done) + spreadScalePoints (text.substr (begin, end - begin));
        done = end;
        point = end;
    }
    return result + text.substr (done);
}

std::string fixMaintainer (std::string text, const std::string& homepage)
{
    const std::string emptyHomepage = "foaf:homepage <> ;";
    const std::string emptyMailbox = "\t\tfoaf:mbox <> ;\n";
    if (const auto at = text.find (emptyHomepage); at != std::string::npos)
        text.replace (at, emptyHomepage.size(), "foaf:homepage <" + homepage + "> ;");
    if (const auto at = text.find (emptyMailbox); at != std::string::npos)
        text.erase (at, emptyMailbox.size());
    return text;
}
} // namespace

int main (int argc, char** argv)
{
    std::string path, homepage;
    bool choiceValues = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--choice-values")
            choiceValues = true;
        else if (a == "--homepage" && i + 1 < argc)
            homepage = argv[++i];
        else if (path.empty() && a.rfind ("--", 0) != 0)
            path = a;
        else
        {
            std::fprintf (stderr, "usage: veranto-lv2-turtle-fix DSP.ttl [--choice-values] [--homepage URL]\n");
            return 2;
        }
    }

    std::ifstream in (path, std::ios::binary);
    if (path.empty() || ! in)
    {
        std::fprintf (stderr, "veranto-lv2-turtle-fix: cannot read %s\n", path.c_str());
        return 1;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const auto original = buffer.str();

    auto text = original;
    if (choiceValues)
        text = fixChoiceValues (text);
    if (! homepage.empty())
        text = fixMaintainer (text, homepage);

    if (text != original)
    {
        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out << text;
        if (! out)
        {
            std::fprintf (stderr, "veranto-lv2-turtle-fix: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
