// Every crash state of every save and delete (Workloads.cpp) that the
// persistence model (Model.h) allows, checked by the explorer (Explorer.h),
// for each capability set of the store's build.
#include "Workloads.h"

#include <gtest/gtest.h>

#include <iostream>

namespace crash {

// A workload in GoogleTest's messages: its name.
void PrintTo(const Workload &workload, std::ostream *out)
{
    *out << workload.name;
}

} // namespace crash

namespace {

std::vector<crash::Workload> everySetsWorkloads()
{
    std::vector<crash::Workload> all;
    for (const crash::CapabilitySet &set : crash::capabilitySets()) {
        for (crash::Workload &workload : crash::workloadsFor(set))
            all.push_back(std::move(workload));
    }
    return all;
}

class CrashStates : public ::testing::TestWithParam<crash::Workload> {};

TEST_P(CrashStates, EveryStateKeepsEveryNote)
{
    const crash::Workload &workload = GetParam();
    const crash::Report report = crash::explore(workload);
    std::cout << workload.name << ": " << report.summary() << std::endl;
    std::string failures;
    for (const std::string &failure : report.failures)
        failures += "\n  " + failure;
    EXPECT_EQ(report.failed, 0u) << failures;
    EXPECT_GT(report.states, 0u);
}

INSTANTIATE_TEST_SUITE_P(Workloads, CrashStates, ::testing::ValuesIn(everySetsWorkloads()),
                         [](const auto &info) { return info.param.name; });

} // namespace
