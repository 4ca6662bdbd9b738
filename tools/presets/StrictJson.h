#pragma once

#include <string>
#include <utility>
#include <vector>

namespace veranto
{
/** A JSON reader that refuses what a lenient one lets pass: anything outside RFC 8259, a key
    repeated in one object, content after the value, nesting deeper than 32. Every value keeps
    the line it starts on, for error messages; numbers keep their text as written. The framework's
    own reader keeps the last of repeated keys and ignores trailing content, so a misspelling or
    a bad merge in a definitions file would go unnoticed.
*/
class StrictJson
{
public:
    struct Value
    {
        enum class Type
        {
            null,
            boolean,
            number,
            string,
            array,
            object
        };

        Type type = Type::null;
        int line = 1;
        bool boolean = false;
        std::string text; // a string's content (UTF-8), or a number as written
        std::vector<Value> items;
        std::vector<std::pair<std::string, Value>> members; // in file order

        const char* typeName() const noexcept;
    };

    /** Why the text is not accepted, in one line, and where. */
    struct Error
    {
        std::string message;
        int line;
    };

    /** Throws Error. */
    static Value parse (const std::string& text);

    /** A string for messages: quoted, non-printable characters shown as '?'. */
    static std::string quoted (const std::string& text);
};
} // namespace veranto
