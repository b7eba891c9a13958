#include "NotesFolderTest.h"
#include "StoreCases.h"

#include "store/NoteStore.h"

namespace {

class ReadNoteFileTest : public NotesFolderTest,
                         public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadNoteFileTest, LoadsEveryLineFollowedByCrLf)
{
    put("notitie.txt", GetParam().fileBytes);
    EXPECT_EQ(loadedText("notitie"), GetParam().loadedText);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadNoteFileTest, ::testing::ValuesIn(kReadCases),
                         [](const auto &info) { return std::string(info.param.name); });

class ReadNoteFileBlocksTest : public NotesFolderTest {};

// Files are read in blocks of 1 MiB on both backends: lines and CR LF pairs
// that straddle the first two block boundaries must come out whole. (The line
// splitter's own test cuts the reading cases at every byte.)
TEST_F(ReadNoteFileBlocksTest, LinesAcrossBlockBoundaries)
{
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    const std::string xs(kBlock - 1, 'x');
    const std::string ys(kBlock, 'y');
    put("grens.txt", xs + "\r\n" + ys + "\rz\r" + xs + "\r" + "\n");
    EXPECT_EQ(loadedText("grens"), xs + "\r\n" + ys + "\r\nz\r\n" + xs + "\r\n");
}

TEST_F(ReadNoteFileBlocksTest, LargeFileOfManyLines)
{
    constexpr int kLines = 200000;
    const std::string line(99, 'r');
    std::string bytes;
    bytes.reserve(kLines * (line.size() + 1));
    for (int i = 0; i < kLines; ++i)
        bytes += line + '\n';
    put("groot.txt", bytes);

    int count = 0;
    bool allEqual = true;
    store::ReadNoteFile(folder(), "groot", [&](std::string_view got) {
        ++count;
        allEqual = allEqual && got == line;
    });
    EXPECT_EQ(count, kLines);
    EXPECT_TRUE(allEqual);
}

TEST_F(ReadNoteFileBlocksTest, ErrorOfTheCallerPassesThrough)
{
    put("a.txt", "een\r\ntwee\r\n");
    int seen = 0;
    EXPECT_THROW(store::ReadNoteFile(folder(), "a",
                                     [&seen](std::string_view) {
                                         ++seen;
                                         throw std::runtime_error("gestopt");
                                     }),
                 std::runtime_error);
    EXPECT_EQ(seen, 1);
    // The file was closed: it can be replaced and read again.
    store::WriteNoteFile(folder(), "a", "drie");
    EXPECT_EQ(loadedText("a"), "drie\r\n");
}

} // namespace
