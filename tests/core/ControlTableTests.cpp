// The control table against the signal chain it feeds: each selector offers as many choices as the
// chain tells apart, and the chain's settings start at the parameters' defaults.
#include "dsp/ChainSettings.h"
#include "processor/Controls.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace veranto;

TEST (ControlTable, EachSelectorOffersAsManyChoicesAsTheChainTellsApart)
{
    struct Row
    {
        const char* id;
        int (ChainSettings::*choice)() const;
    };
    const Row rows[] = {
        { "INPUT_SOURCE", &ChainSettings::inputSourceChoice },
        { "HPF_STATE", &ChainSettings::hpfChoice },
        { "LPF_STATE", &ChainSettings::lpfChoice },
        { "COMP_ROUTING", &ChainSettings::compRoutingChoice },
    };

    const auto choosing = std::count_if (std::begin (Controls::table), std::end (Controls::table),
                                         [] (const Control& c) { return c.numChoices > 0; });
    EXPECT_EQ (choosing, (long) std::size (rows)) << "a selector without a row here";

    for (const auto& row : rows)
    {
        const auto* control = Controls::find (row.id);
        ASSERT_NE (control, nullptr) << row.id;
        const int numChoices = (int) control->numChoices;

        // Every choice reaches the chain as itself; one past the last is the last.
        for (int raw = 0; raw <= numChoices; ++raw)
        {
            ChainSettings settings;
            settings.*(control->setting) = (float) raw;
            EXPECT_EQ ((settings.*row.choice)(), std::min (raw, numChoices - 1)) << row.id << " at " << raw;
        }
    }
}

TEST (ControlTable, ChainSettingsStartAtTheParametersDefaults)
{
    const ChainSettings defaults;
    for (const auto& control : Controls::table)
        EXPECT_FLOAT_EQ (defaults.*(control.setting), control.defaultValue) << control.id;
}
