#include "NotesFolderTest.h"
#include "StoreCases.h"

#include "store/NoteStore.h"
#include "store/core/NoteCost.h"

#include <cstdint>
#include <ostream>

namespace {

class ReadNoteFileTest : public NotesFolderTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadNoteFileTest, LoadsEveryLineFollowedByCrLf)
{
    put("notitie.txt", GetParam().fileBytes);
    EXPECT_EQ(loadedText("notitie"), GetParam().loadedText);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadNoteFileTest, ::testing::ValuesIn(kReadCases),
                         [](const auto &info) { return std::string(info.param.name); });

class ReadNoteTextTest : public NotesFolderTest {};

// The text takes its room at once from the size of the file read, for a note
// in a subfolder as for any other: its title names the file with a backslash,
// which only the store turns into the file's path.
TEST_F(ReadNoteTextTest, NoteInASubfolderTakesItsRoomAsAnyOther)
{
    const std::string bytes = std::string(100'000, 'x') + '\n' + std::string(100'000, 'y');
    put("a.txt", bytes);
    put("Werk/a.txt", bytes);
    std::string top;
    std::string inFolder;
    store::NoteStamp stamp;
    store::ReadNoteText(folder(), "a", top);
    store::ReadNoteFile(folder(), "Werk\\a", inFolder, stamp);
    EXPECT_EQ(inFolder, top);
    EXPECT_EQ(inFolder.capacity(), top.capacity());
}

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
    store::ReadNoteLines(folder(), "groot", [&](std::string_view got) {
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
    EXPECT_THROW(store::ReadNoteLines(folder(), "a",
                                      [&seen](std::string_view) {
                                          ++seen;
                                          throw std::runtime_error("gestopt");
                                      }),
                 std::runtime_error);
    EXPECT_EQ(seen, 1);
    // The file was closed: it can be replaced and read again.
    store::WriteNoteFile(folder(), "a", "drie", store::keepingNothing);
    EXPECT_EQ(loadedText("a"), "drie\r\n");
}

// The limit of what a note may weigh, reached by lines alone and by the length
// of one line, with either line end: a note at the limit is read whole, one
// line or one character more is refused with code 8 before the text is whole.
enum class Shape { EmptyLines, OneLine };

struct WeightCase {
    const char *name;
    Shape shape;
    const char *lineEnd;
    std::int64_t pastTheLimit; // lines or characters past the most allowed
};

void PrintTo(const WeightCase &c, std::ostream *out)
{
    *out << c.name;
}

// The most empty lines, or the longest single line, that a note may hold.
std::uint64_t mostAllowed(Shape shape, std::uint64_t lineEndSize)
{
    using namespace store::core;
    if (shape == Shape::EmptyLines)
        return kMaxNoteWeight / (kLineWeight + lineEndSize);
    return (kMaxNoteWeight - kLineWeight - lineEndSize) / (1 + kLongestLineWeight);
}

class ReadNoteFileWeightTest : public NotesFolderTest,
                               public ::testing::WithParamInterface<WeightCase> {};

TEST_P(ReadNoteFileWeightTest, ReadsUpToTheLimitAndRefusesPastIt)
{
    const WeightCase &c = GetParam();
    const std::string lineEnd = c.lineEnd;
    const std::uint64_t count = mostAllowed(c.shape, lineEnd.size()) + c.pastTheLimit;
    std::string bytes;
    std::uint64_t lines = 0;
    if (c.shape == Shape::EmptyLines) {
        for (std::uint64_t i = 0; i < count; ++i)
            bytes += lineEnd;
        lines = count;
    } else {
        bytes = std::string(count, 'x') + lineEnd;
        lines = 1;
    }
    put("zwaar.txt", bytes);

    std::uint64_t handedOver = 0;
    const int code = errorCodeOf([&] {
        store::ReadNoteLines(folder(), "zwaar", [&handedOver](std::string_view) { ++handedOver; });
    });
    if (c.pastTheLimit <= 0) {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(handedOver, lines);
    } else {
        EXPECT_EQ(code, 8);
        EXPECT_LT(handedOver, lines);
    }
}

const WeightCase kWeightCases[] = {
    {"EmptyLinesLfJustUnder", Shape::EmptyLines, "\n", -1},
    {"EmptyLinesLfAtTheLimit", Shape::EmptyLines, "\n", 0},
    {"EmptyLinesLfOver", Shape::EmptyLines, "\n", 1},
    {"EmptyLinesCrLfJustUnder", Shape::EmptyLines, "\r\n", -1},
    {"EmptyLinesCrLfAtTheLimit", Shape::EmptyLines, "\r\n", 0},
    {"EmptyLinesCrLfOver", Shape::EmptyLines, "\r\n", 1},
    {"EmptyLinesCrOver", Shape::EmptyLines, "\r", 1},
    {"OneLineLfAtTheLimit", Shape::OneLine, "\n", 0},
    {"OneLineLfOver", Shape::OneLine, "\n", 1},
    {"OneLineCrLfAtTheLimit", Shape::OneLine, "\r\n", 0},
    {"OneLineCrLfOver", Shape::OneLine, "\r\n", 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadNoteFileWeightTest, ::testing::ValuesIn(kWeightCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
