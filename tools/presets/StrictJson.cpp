/*
 * Parses JSON text into StrictJson::Value trees, refusing anything outside the JSON grammar and
 * also a few things the grammar lets through: a key repeated in one object, nesting deeper than
 * maxDepth, bytes that are not UTF-8 and unpaired surrogates. A private Reader walks the text once
 * with a byte position and a line counter, recursing through parseValue for objects and lists.
 * Each value records the line it starts on. Every problem throws StrictJson::Error with a message
 * and the line reached, which callers use to point at the place. Numbers are kept as their source
 * text.
 */
#include "StrictJson.h"

#include <cstdint>

namespace veranto
{
namespace
{
// The top value has depth 0 and each level of nesting adds one, so a value at depth 33 fails. This
// bounds the recursion of parseValue.
constexpr int maxDepth = 32;

class Reader
{
public:
    // Keeps only a reference to the text, so the string must outlive the Reader; parse meets this
    // by using the Reader within one expression.
    explicit Reader (const std::string& textIn)
        : text (textIn)
    {
    }

    StrictJson::Value document()
    {
        if (text.compare (0, 3, "\xef\xbb\xbf") == 0)
            pos = 3; // a byte-order mark, as some editors write
        auto value = parseValue (0);
        skipSpace();
        // Anything but whitespace after the first complete value fails, as in "{} {}" or "1 2".
        if (pos != text.size())
            fail ("unexpected content after the JSON value");
        return value;
    }

private:
    [[noreturn]] void fail (const std::string& what) const { throw StrictJson::Error { what, line }; }

    bool atEnd() const noexcept { return pos >= text.size(); }
    // Returns '\0' at the end, so every check on the next character fails cleanly there without a
    // separate bounds test.
    char peek() const noexcept { return atEnd() ? '\0' : text[pos]; }

    // Skips JSON's four whitespace characters and counts only line feeds, so a CRLF ending counts
    // as one line.
    void skipSpace()
    {
        for (; ! atEnd(); ++pos)
        {
            const char c = text[pos];
            if (c == '\n')
                ++line;
            else if (c != ' ' && c != '\t' && c != '\r')
                return;
        }
    }

    void expect (char c, const char* what)
    {
        skipSpace();
        if (peek() != c)
            fail (std::string ("expected ") + what);
        ++pos;
    }

    // line is taken after skipSpace, so a value records the line of its own first character rather
    // than the line of the comma before it.
    StrictJson::Value parseValue (int depth)
    {
        if (depth > maxDepth)
            fail ("nested deeper than " + std::to_string (maxDepth) + " levels");
        skipSpace();
        StrictJson::Value value;
        value.line = line;
        const char c = peek();
        if (c == '{')
            parseObject (value, depth);
        else if (c == '[')
            parseArray (value, depth);
        else if (c == '"')
        {
            value.type = StrictJson::Value::Type::string;
            value.text = parseString();
        }
        else if (c == '-' || (c >= '0' && c <= '9'))
        {
            value.type = StrictJson::Value::Type::number;
            value.text = parseNumber();
        }
        else if (literal ("true"))
        {
            value.type = StrictJson::Value::Type::boolean;
            value.boolean = true;
        }
        else if (literal ("false"))
            value.type = StrictJson::Value::Type::boolean;
        else if (literal ("null"))
            value.type = StrictJson::Value::Type::null;
        else
            fail (atEnd() ? "unexpected end of the text" : "expected a JSON value");
        return value;
    }

    // Only the word itself is compared, so "trueX" matches true and then fails at the X, either as
    // trailing content or as a missing comma.
    bool literal (const char* word)
    {
        const std::string w (word);
        if (text.compare (pos, w.size(), w) != 0)
            return false;
        pos += w.size();
        return true;
    }

    // The elements of an object or a list up to its closing bracket, separated by commas; each
    // one read by readElement, which starts at the element's first character.
    template <typename ReadElement>
    void parseSequence (char close, const char* expected, ReadElement&& readElement)
    {
        // Steps over the opening bracket, which the caller has already seen.
        ++pos;
        skipSpace();
        if (peek() == close)
        {
            ++pos;
            return;
        }
        for (;;)
        {
            skipSpace();
            readElement();
            skipSpace();
            // After a comma the loop always reads another element, so a trailing comma as in [1,]
            // fails with "expected a JSON value" at the ']'.
            if (peek() == ',')
            {
                ++pos;
                continue;
            }
            expect (close, expected);
            return;
        }
    }

    void parseObject (StrictJson::Value& value, int depth)
    {
        value.type = StrictJson::Value::Type::object;
        parseSequence ('}', "',' or '}' in an object",
                       [&]
                       {
                           // Keys must be text in double quotes; a bare word fails here.
                           if (peek() != '"')
                               fail ("expected a key in double quotes");
                           // The key's line is kept so that a repeated key is reported at that
                           // key.
                           const int keyLine = line;
                           auto key = parseString();
                           for (const auto& member : value.members)
                               if (member.first == key)
                               {
                                   line = keyLine;
                                   fail ("key " + StrictJson::quoted (key) + " appears twice in one object");
                               }
                           expect (':', "':' after a key");
                           // Members keep the order of the file, and each value is parsed one
                           // level deeper.
                           value.members.emplace_back (std::move (key), parseValue (depth + 1));
                       });
    }

    void parseArray (StrictJson::Value& value, int depth)
    {
        value.type = StrictJson::Value::Type::array;
        parseSequence (']', "',' or ']' in a list", [&] { value.items.push_back (parseValue (depth + 1)); });
    }

    // Accepts an optional minus, then either a single 0 or digits not starting with 0, then an
    // optional fraction and exponent. "-0.5e+3" is taken whole; for "01" only "0" is read and the
    // "1" then fails as unexpected. A leading '+' never gets here, because parseValue dispatches
    // only on '-' or a digit.
    std::string parseNumber()
    {
        const auto start = pos;
        const auto digits = [this]
        {
            const auto from = pos;
            while (! atEnd() && text[pos] >= '0' && text[pos] <= '9')
                ++pos;
            return pos - from;
        };
        if (peek() == '-')
            ++pos;
        if (peek() == '0')
            ++pos;
        else if (digits() == 0)
            fail ("malformed number");
        if (peek() == '.')
        {
            ++pos;
            if (digits() == 0)
                fail ("malformed number");
        }
        if (peek() == 'e' || peek() == 'E')
        {
            ++pos;
            if (peek() == '+' || peek() == '-')
                ++pos;
            if (digits() == 0)
                fail ("malformed number");
        }
        return text.substr (start, pos - start);
    }

    // Reads exactly four hex digits of either case, as in "00e9", which gives 233. A missing
    // digit, including at the end of the text, fails.
    unsigned hex4()
    {
        unsigned value = 0;
        for (int i = 0; i < 4; ++i, ++pos)
        {
            const char c = peek();
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                fail ("malformed \\u escape");
            value = value * 16 + (unsigned) digit;
        }
        return value;
    }

    // Encodes a code point as UTF-8 of 1 to 4 bytes. For 0xe9 it appends 0xc3 0xa9.
    static void appendUtf8 (std::string& out, std::uint32_t c)
    {
        if (c < 0x80)
            out += (char) c;
        else if (c < 0x800)
            out += { (char) (0xc0 | (c >> 6)), (char) (0x80 | (c & 0x3f)) };
        else if (c < 0x10000)
            out += { (char) (0xe0 | (c >> 12)), (char) (0x80 | ((c >> 6) & 0x3f)), (char) (0x80 | (c & 0x3f)) };
        else
            out += { (char) (0xf0 | (c >> 18)), (char) (0x80 | ((c >> 12) & 0x3f)), (char) (0x80 | ((c >> 6) & 0x3f)),
                     (char) (0x80 | (c & 0x3f)) };
    }

    // One well-formed UTF-8 sequence, copied as it is.
    void appendUtf8Sequence (std::string& out)
    {
        // Lead bytes 0xc0 and 0xc1 and those above 0xf4 get length 0 and are refused: they could
        // only start a code point that is too long or out of range.
        const auto lead = (unsigned char) text[pos];
        const int length = lead >= 0xc2 && lead <= 0xdf   ? 2
                           : lead >= 0xe0 && lead <= 0xef ? 3
                           : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                          : 0;
        // The mask keeps the payload bits of the lead byte: 0x1f for 2 bytes, 0x0f for 3 and 0x07
        // for 4.
        std::uint32_t code = lead & (0x7fu >> length);
        if (length == 0 || text.size() - pos < (size_t) length)
            fail ("bytes that are not UTF-8");
        for (int k = 1; k < length; ++k)
        {
            const auto next = (unsigned char) text[pos + (size_t) k];
            if ((next & 0xc0) != 0x80)
                fail ("bytes that are not UTF-8");
            code = (code << 6) | (next & 0x3fu);
        }
        // Rejects encodings longer than needed, such as e0 80 80 decoding to 0 below 0x800, as
        // well as surrogate values and code points above 0x10ffff.
        const std::uint32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (code < smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            fail ("bytes that are not UTF-8");
        out.append (text, pos, (size_t) length);
        pos += (size_t) length;
    }

    std::string parseString()
    {
        ++pos; // the opening quote
        std::string out;
        for (;;)
        {
            if (atEnd())
                fail ("text in double quotes is not closed");
            const auto c = (unsigned char) text[pos++];
            if (c == '"')
                return out;
            // Raw control characters, including line feeds, are refused, so a string never spans
            // lines and only skipSpace has to count them.
            if (c < 0x20)
                fail ("control character inside double quotes");
            if (c >= 0x80)
            {
                // Steps back so that appendUtf8Sequence sees the lead byte.
                --pos;
                appendUtf8Sequence (out);
                continue;
            }
            if (c != '\\')
            {
                out += (char) c;
                continue;
            }
            // At the end of the text peek gives '\0', which falls to the unknown-escape error.
            const char e = peek();
            ++pos;
            switch (e)
            {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u':
                {
                    std::uint32_t code = hex4();
                    if (code >= 0xd800 && code <= 0xdbff)
                    {
                        if (! literal ("\\u"))
                            fail ("unpaired surrogate in a \\u escape");
                        const auto low = hex4();
                        if (low < 0xdc00 || low > 0xdfff)
                            fail ("unpaired surrogate in a \\u escape");
                        code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                    }
                    else if (code >= 0xdc00 && code <= 0xdfff)
                        fail ("unpaired surrogate in a \\u escape");
                    appendUtf8 (out, code);
                    break;
                }
                default: fail ("unknown escape inside double quotes");
            }
        }
    }

    const std::string& text;
    // A byte offset into text, not a character count.
    size_t pos = 0;
    int line = 1;
};
} // namespace

// Phrases the type for error messages, as in "must be an object, not a list".
const char* StrictJson::Value::typeName() const noexcept
{
    switch (type)
    {
        case Type::null: return "null";
        case Type::boolean: return "true or false";
        case Type::number: return "a number";
        case Type::string: return "text";
        case Type::array: return "a list";
        case Type::object: return "an object";
    }
    // Reached only for a type value outside the enumerators.
    return "?";
}

// A new Reader is made for each call, so no position or line carries over between parses.
StrictJson::Value StrictJson::parse (const std::string& text) { return Reader (text).document(); }

// Bytes below 0x20 and DEL become '?', so a quoted name cannot break an error message across
// lines. Other bytes, UTF-8 included, pass through unchanged.
std::string StrictJson::quoted (const std::string& text)
{
    std::string out = "\"";
    for (const auto c : text)
        out += (unsigned char) c < 0x20 || c == 0x7f ? '?' : c;
    return out + "\"";
}
} // namespace veranto
