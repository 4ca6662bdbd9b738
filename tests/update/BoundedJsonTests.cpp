// The nesting guard in front of the framework's JSON parser, with small limits: how deep text
// nests as the parser would read it, strings skipped. The checker's own limit, on answers and
// cache files, is tested in VersionCheckerTests.cpp.

#include "update/BoundedJson.h"

#include <gtest/gtest.h>

using namespace veranto;

TEST (BoundedJson, CountsNestingOutsideStringsOnly)
{
    struct Row
    {
        const char* text;
        int deepest; // the smallest limit that lets the text through; -1: refused at every limit
    };
    const Row rows[] = {
        { "", 0 },
        { "1", 0 },
        { "[]", 1 },
        { "[1, [2], {}]", 2 },
        { R"({"a": [{"b": [1]}]})", 4 },
        { "[[[]]] [[]]", 3 },
        { R"("[[[")", 0 },
        { "'{{{'", 0 },
        { R"("say \"[[[\"")", 0 },
        { R"('"' [)", 1 },
        { R"("ends in a backslash \\" [[)", 2 },
        { R"("unterminated [[)", 0 },
        { "\"a backslash at the end \\", 0 },
        { "]", -1 },
        { "[]]", -1 },
        { "[}", 1 }, // only the depth counts, not which bracket closes
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);

        for (int limit = 0; limit <= 5; ++limit)
            EXPECT_EQ (BoundedJson::nestsNoDeeperThan (row.text, limit), row.deepest >= 0 && limit >= row.deepest)
                << "limit " << limit;
    }
}

TEST (BoundedJson, ParsesOnlyWhatTheLimitLetsThrough)
{
    EXPECT_TRUE (BoundedJson::parse (R"({"a": [1]})", 1).isVoid());

    const auto parsed = BoundedJson::parse (R"({"a": [1]})", 2);
    ASSERT_NE (parsed.getDynamicObject(), nullptr);
    EXPECT_EQ ((int) parsed["a"][0], 1);

    EXPECT_TRUE (BoundedJson::parse ("not JSON", 8).isVoid());
}
