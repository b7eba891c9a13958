#include "StoreCases.h"

#include "store/core/LineSplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// The loaded text of `bytes` fed to the splitter in the blocks that start at
// `cuts` (offsets in increasing order).
std::string splitAt(const std::string &bytes, const std::vector<std::size_t> &cuts)
{
    std::string text;
    store::core::LineSplitter splitter([&text](std::string_view line) {
        text += line;
        text += "\r\n";
    });
    std::size_t start = 0;
    for (std::size_t cut : cuts) {
        splitter.feed(std::string_view(bytes).substr(start, cut - start));
        start = cut;
    }
    splitter.feed(std::string_view(bytes).substr(start));
    splitter.finish();
    return text;
}

class LineSplitterTest : public ::testing::TestWithParam<ReadCase> {};

// The reader hands over blocks of whatever size the system gives: a line or
// a CR LF pair cut anywhere, or even an empty block, must not change a line.
TEST_P(LineSplitterTest, SameLinesWhereverTheBlocksAreCut)
{
    const ReadCase &tested = GetParam();
    const std::string &bytes = tested.fileBytes;
    EXPECT_EQ(splitAt(bytes, {}), tested.loadedText);
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        EXPECT_EQ(splitAt(bytes, {cut}), tested.loadedText) << "cut at " << cut;
        EXPECT_EQ(splitAt(bytes, {cut, cut}), tested.loadedText) << "empty block at " << cut;
    }
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < bytes.size(); ++cut)
        everyByte.push_back(cut);
    EXPECT_EQ(splitAt(bytes, everyByte), tested.loadedText) << "one byte at a time";
}

INSTANTIATE_TEST_SUITE_P(Cases, LineSplitterTest, ::testing::ValuesIn(kReadCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The sink is the splitter's own: one built from a temporary still calls it.
TEST(LineSplitterSinkTest, KeepsASinkMadeForIt)
{
    std::vector<std::string> lines;
    store::core::LineSplitter splitter(store::core::LineSplitter::LineSink(
        [&lines](std::string_view line) { lines.emplace_back(line); }));
    splitter.feed("een\r");
    splitter.feed("\ntwee");
    splitter.finish();
    EXPECT_EQ(lines, (std::vector<std::string>{"een", "twee"}));
}

} // namespace
