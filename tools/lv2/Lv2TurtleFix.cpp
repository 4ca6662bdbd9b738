// veranto-lv2-turtle-fix: corrects the LV2 bundle's dsp.ttl after the framework has written it,
// then reads back what it wrote and fails (status 1) unless it is right.
//
// --choice-values  JUCE 7's writer gives the scale points of a choice parameter the normalised
//                  values 0, 0.5, 1 while declaring its range as the plain choice index 0..2, so
//                  hosts offering "LINE 1" set 0.5 and the plug-in selects "MIC". Each scale point
//                  gets its place on the declared range instead (0, 1, 2), as JUCE 8 writes them.
//                  The build passes this only for JUCE 7.
// --homepage URL   The maintainer's homepage and mailbox are written as empty IRIs, which tools
//                  resolve to the file itself: the homepage is set, the empty mailbox dropped.
//
// The check after writing: every parameter with scale points declares the range 0 .. n-1 and
// its n scale points sit at 0, 1, ... n-1 (the plain values the plug-in reads), every
// foaf:homepage is the --homepage address, and no empty IRI <> is left. The file is read as
// Turtle tokens, so line ends (LF or CR LF), tabs and spacing may change without the fix missing
// its targets; if the framework's output changes beyond that, the check fails the build rather
// than letting a wrong bundle ship.
//
// Nothing else in the file changes; running it twice changes nothing more. Plain C++, no JUCE: it
// runs during the plug-in's build.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct Token
{
    enum class Kind
    {
        word, // prefixed names, keywords, numbers, literal suffixes
        iri, // <...>
        text, // "..." or """..."""
        punctuation
    };
    Kind kind;
    size_t begin, end;
};

bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isPunctuation (char c) { return c == '[' || c == ']' || c == '(' || c == ')' || c == ',' || c == ';'; }

// Turtle's tokens, as far as this file needs them. Throws a message on text it cannot split.
std::vector<Token> tokenise (const std::string& s)
{
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < s.size())
    {
        const char c = s[i];
        if (isSpace (c))
            ++i;
        else if (c == '#')
            while (i < s.size() && s[i] != '\n')
                ++i;
        else if (isPunctuation (c))
            tokens.push_back ({ Token::Kind::punctuation, i, ++i });
        else if (c == '<')
        {
            const auto end = s.find ('>', i);
            if (end == std::string::npos)
                throw std::string ("an IRI is not closed");
            tokens.push_back ({ Token::Kind::iri, i, end + 1 });
            i = end + 1;
        }
        else if (c == '"')
        {
            const bool isLong = s.compare (i, 3, "\"\"\"") == 0;
            auto j = i + (isLong ? 3 : 1);
            for (;; ++j)
            {
                if (j >= s.size())
                    throw std::string ("a string is not closed");
                if (s[j] == '\\')
                    ++j;
                else if (isLong ? s.compare (j, 3, "\"\"\"") == 0 : s[j] == '"')
                    break;
            }
            j += isLong ? 3 : 1;
            tokens.push_back ({ Token::Kind::text, i, j });
            i = j;
        }
        else
        {
            auto j = i;
            while (j < s.size() && ! isSpace (s[j]) && ! isPunctuation (s[j]) && s[j] != '<' && s[j] != '"'
                   && s[j] != '#')
                ++j;
            // A name or number never ends in '.': a final one ends the statement.
            if (j - i > 1 && s[j - 1] == '.')
            {
                tokens.push_back ({ Token::Kind::word, i, j - 1 });
                tokens.push_back ({ Token::Kind::punctuation, j - 1, j });
            }
            else
                tokens.push_back ({ c == '.' ? Token::Kind::punctuation : Token::Kind::word, i, j });
            i = j;
        }
    }
    return tokens;
}

// One object of a predicate, with where it stands.
struct Object
{
    std::string predicate;
    size_t predicateToken, objectToken;
    int depth;
    int scalePoint; // the scale point (counted within its statement) it belongs to, or -1
};

// A statement: the subject, its objects at every depth, and its scale points.
struct Statement
{
    std::vector<Object> objects;
    int scalePoints = 0;
};

std::vector<Statement> statements (const std::string& s, const std::vector<Token>& tokens)
{
    std::vector<Statement> result (1);
    std::vector<std::string> predicate (1);
    std::vector<size_t> predicateAt (1, 0);
    std::vector<bool> expectPredicate (1, false);
    bool expectSubject = true;
    int scalePoint = -1;

    const auto text = [&] (const Token& t) { return s.substr (t.begin, t.end - t.begin); };
    for (size_t k = 0; k < tokens.size(); ++k)
    {
        const auto& t = tokens[k];
        const auto value = text (t);
        const auto depth = predicate.size() - 1;
        if (t.kind == Token::Kind::punctuation)
        {
            if (value == "." && depth == 0)
            {
                result.emplace_back();
                expectSubject = true;
                scalePoint = -1;
            }
            else if (value == ";")
                expectPredicate.back() = true;
            else if (value == "[" || value == "(")
            {
                if (value == "[" && depth == 0 && predicate[0] == "lv2:scalePoint")
                    scalePoint = result.back().scalePoints++;
                if (expectSubject) // a blank node as the subject: its predicates follow it
                    expectPredicate[0] = true;
                predicate.emplace_back();
                predicateAt.push_back (k);
                expectPredicate.push_back (value == "[");
                expectSubject = false;
            }
            else if ((value == "]" || value == ")") && depth > 0)
            {
                predicate.pop_back();
                predicateAt.pop_back();
                expectPredicate.pop_back();
                if (predicate.size() == 1)
                    scalePoint = -1;
            }
            continue;
        }
        if (expectSubject)
        {
            expectSubject = false;
            expectPredicate[0] = true;
        }
        else if (expectPredicate.back())
        {
            predicate.back() = value;
            predicateAt.back() = k;
            expectPredicate.back() = false;
        }
        else
            result.back().objects.push_back ({ predicate.back(), predicateAt.back(), k, (int) depth, scalePoint });
    }
    return result;
}

class TurtleFile
{
public:
    explicit TurtleFile (std::string textIn)
        : text (std::move (textIn))
        , tokens (tokenise (text))
        , parsed (statements (text, tokens))
    {
    }

    std::string token (size_t k) const { return text.substr (tokens[k].begin, tokens[k].end - tokens[k].begin); }

    bool number (size_t k, double& value) const
    {
        const auto t = token (k);
        char* end = nullptr;
        value = std::strtod (t.c_str(), &end);
        return ! t.empty() && end == t.c_str() + t.size() && std::isfinite (value);
    }

    const Object* first (const Statement& statement, const char* predicate, int depth) const
    {
        for (const auto& o : statement.objects)
            if (o.predicate == predicate && o.depth == depth)
                return &o;
        return nullptr;
    }

    std::string text;
    std::vector<Token> tokens;
    std::vector<Statement> parsed;
};

std::string formatted (double value)
{
    std::ostringstream os;
    os << (float) value;
    return os.str();
}

// The edits, as (begin, end, replacement), applied from the last so that offsets stay valid.
struct Edit
{
    size_t begin, end;
    std::string replacement;
};

std::string applied (std::string text, std::vector<Edit> edits)
{
    for (auto e = edits.rbegin(); e != edits.rend(); ++e)
        text.replace (e->begin, e->end - e->begin, e->replacement);
    return text;
}

// Each parameter's scale points moved onto its declared range, in their order.
void spreadScalePoints (const TurtleFile& file, std::vector<Edit>& edits)
{
    for (const auto& statement : file.parsed)
    {
        const auto* minimum = file.first (statement, "lv2:minimum", 0);
        const auto* maximum = file.first (statement, "lv2:maximum", 0);
        double low = 0, high = 0;
        if (statement.scalePoints < 2 || minimum == nullptr || maximum == nullptr
            || ! file.number (minimum->objectToken, low) || ! file.number (maximum->objectToken, high))
            continue; // the check after writing reports it
        for (const auto& o : statement.objects)
            if (o.predicate == "rdf:value" && o.scalePoint >= 0)
                edits.push_back ({ file.tokens[o.objectToken].begin, file.tokens[o.objectToken].end,
                                   formatted (low + (high - low) * o.scalePoint / (statement.scalePoints - 1)) });
    }
}

// The empty homepage set, the empty mailbox dropped with its line.
void fixMaintainer (const TurtleFile& file, const std::string& homepage, std::vector<Edit>& edits)
{
    const auto& s = file.text;
    for (const auto& statement : file.parsed)
        for (const auto& o : statement.objects)
        {
            if (file.token (o.objectToken) != "<>")
                continue;
            if (o.predicate == "foaf:homepage")
                edits.push_back (
                    { file.tokens[o.objectToken].begin, file.tokens[o.objectToken].end, "<" + homepage + ">" });
            else if (o.predicate == "foaf:mbox" && o.objectToken == o.predicateToken + 1)
            {
                // From the predicate to the ';' after the object, and the whole line if nothing else is on it.
                auto begin = file.tokens[o.predicateToken].begin;
                auto end = file.tokens[o.objectToken].end;
                if (o.objectToken + 1 < file.tokens.size() && file.token (o.objectToken + 1) == ";")
                    end = file.tokens[o.objectToken + 1].end;
                auto left = begin, right = end;
                while (left > 0 && (s[left - 1] == ' ' || s[left - 1] == '\t'))
                    --left;
                while (right < s.size() && (s[right] == ' ' || s[right] == '\t'))
                    ++right;
                if ((left == 0 || s[left - 1] == '\n') && (right == s.size() || s[right] == '\r' || s[right] == '\n'))
                {
                    begin = left;
                    end = right + (s.compare (right, 2, "\r\n") == 0 ? 2 : right < s.size() ? 1 : 0);
                }
                edits.push_back ({ begin, end, {} });
            }
        }
}

// What the file must say once fixed; the first thing wrong, or nothing.
std::string problem (const TurtleFile& file, const std::string& homepage)
{
    int homepages = 0;
    for (const auto& statement : file.parsed)
    {
        const auto subject = statement.objects.empty() || statement.objects.front().predicateToken == 0
                                 ? std::string ("?")
                                 : file.token (statement.objects.front().predicateToken - 1);
        if (statement.scalePoints > 0)
        {
            const auto* minimum = file.first (statement, "lv2:minimum", 0);
            const auto* maximum = file.first (statement, "lv2:maximum", 0);
            double low = -1, high = -1;
            if (minimum == nullptr || maximum == nullptr || ! file.number (minimum->objectToken, low)
                || ! file.number (maximum->objectToken, high))
                return subject + ": scale points without a numeric lv2:minimum and lv2:maximum";
            if (low != 0.0 || high != statement.scalePoints - 1)
                return subject + ": " + std::to_string (statement.scalePoints) + " scale points on the range "
                       + file.token (minimum->objectToken) + " .. " + file.token (maximum->objectToken);

            std::vector<int> values ((size_t) statement.scalePoints, 0);
            for (const auto& o : statement.objects)
            {
                if (o.predicate != "rdf:value" || o.scalePoint < 0)
                    continue;
                double v = 0;
                if (! file.number (o.objectToken, v) || std::abs (v - o.scalePoint) > 1.0e-6)
                    return subject + ": scale point " + std::to_string (o.scalePoint) + " has the value "
                           + file.token (o.objectToken) + ", not its plain value " + std::to_string (o.scalePoint);
                ++values[(size_t) o.scalePoint];
            }
            for (size_t k = 0; k < values.size(); ++k)
                if (values[k] != 1)
                    return subject + ": scale point " + std::to_string (k) + " has " + std::to_string (values[k])
                           + " rdf:value";
        }
        for (const auto& o : statement.objects)
            if (o.predicate == "foaf:homepage")
            {
                ++homepages;
                if (file.token (o.objectToken) != "<" + homepage + ">")
                    return "foaf:homepage is " + file.token (o.objectToken) + ", not <" + homepage + ">";
            }
    }
    if (homepages == 0)
        return "no foaf:homepage";
    for (size_t k = 0; k < file.tokens.size(); ++k)
        if (file.token (k) == "<>")
            return "an empty IRI <> is left";
    return {};
}

bool readFile (const std::string& path, std::string& text)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

int fail (const std::string& path, const std::string& what)
{
    std::fprintf (stderr, "veranto-lv2-turtle-fix: error: %s: %s\n", path.c_str(), what.c_str());
    return 1;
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
            path.clear(), i = argc;
    }
    if (path.empty() || homepage.empty())
    {
        std::fprintf (stderr, "usage: veranto-lv2-turtle-fix DSP.ttl --homepage URL [--choice-values]\n");
        return 2;
    }

    try
    {
        std::string original;
        if (! readFile (path, original))
            return fail (path, "cannot be read");

        const TurtleFile before (original);
        std::vector<Edit> edits;
        if (choiceValues)
            spreadScalePoints (before, edits);
        fixMaintainer (before, homepage, edits);
        std::sort (edits.begin(), edits.end(), [] (const Edit& a, const Edit& b) { return a.begin < b.begin; });
        const auto text = applied (original, edits);

        if (text != original)
        {
            std::ofstream out (path, std::ios::binary | std::ios::trunc);
            out << text;
            if (! out)
                return fail (path, "cannot be written");
        }

        std::string written;
        if (! readFile (path, written))
            return fail (path, "cannot be read back");
        if (const auto wrong = problem (TurtleFile (written), homepage); ! wrong.empty())
            return fail (path, wrong);
    }
    catch (const std::string& what)
    {
        return fail (path, what);
    }
    return 0;
}
