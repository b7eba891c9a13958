// The explorer can fail: linked with a store built without the flush of a
// save's new file before it takes the note's place (ZIMREL_PLANTED_FAULT,
// store/os/PosixTempFile.cpp), it must report the note that a power cut after
// the save leaves without its bytes.
#include "Workloads.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

TEST(PlantedFault, TheExplorerReportsTheUnflushedSave)
{
    for (const crash::Workload &workload : crash::allWorkloads()) {
        if (workload.name != "Replace")
            continue;
        const crash::Report report = crash::explore(workload);
        std::cout << "Replace without the flush of its new file: " << report.summary() << std::endl;
        ASSERT_GT(report.failed, 0u) << "the explorer found nothing wrong with a save that "
                                        "renames an unflushed file over the note";
        ASSERT_FALSE(report.failures.empty());
        std::cout << "The first it reports:\n  " << report.failures.front() << std::endl;
        EXPECT_NE(report.failures.front().find("the note \"a\" holds"), std::string::npos)
            << report.failures.front();
        return;
    }
    FAIL() << "no workload Replace";
}

} // namespace
