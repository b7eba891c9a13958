// The explorer can fail: linked with a store built without the flush of a
// save's new file before it takes the note's place (ZIMREL_PLANTED_FAULT,
// store/NoteSaving.cpp), it must report, for every capability set, the note
// that a power cut after a save leaves without its bytes.
#include "Workloads.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

class PlantedFault : public ::testing::TestWithParam<crash::CapabilitySet> {};

TEST_P(PlantedFault, TheExplorerReportsTheUnflushedSave)
{
    std::size_t failed = 0;
    std::string first;
    for (const crash::Workload &workload : crash::workloadsFor(GetParam())) {
        const crash::Report report = crash::explore(workload);
        failed += report.failed;
        if (first.empty() && !report.failures.empty())
            first = workload.name + ": " + report.failures.front();
    }
    std::cout << GetParam().name << " without the flush of a save's new file: " << failed
              << " crash states broke an invariant" << std::endl;
    ASSERT_GT(failed, 0u) << "the explorer found nothing wrong with saves that rename an "
                             "unflushed file over the note";
    std::cout << "The first it reports:\n  " << first << std::endl;
    EXPECT_NE(first.find(" holds"), std::string::npos) << first;
}

INSTANTIATE_TEST_SUITE_P(Sets, PlantedFault, ::testing::ValuesIn(crash::capabilitySets()),
                         [](const auto &info) { return info.param.name; });

} // namespace
