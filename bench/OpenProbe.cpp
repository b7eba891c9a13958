// Not a benchmark: opens one made-up note in the note window, as a click in the
// list does, and prints how long that took until the text was drawn and the
// process's peak memory. One note per process, so that the peak is that note's:
//   build/bench/zimrel_open_probe LINES LENGTH [lf|crlf]
// makes a note of LINES lines of LENGTH characters (words and spaces) each,
// ended by LF or CR LF. The note window's limits (store/core/NoteCost.h) come from runs
// of it across line counts and lengths.

#include "app/StartUp.h"
#include "app/unit1.h"
#include "app/unit3.h"
#include "forms/TApplication.h"
#include "store/EInOutError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The peak resident memory of this process so far, in MB.
long peakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmHWM:") {
            long kilobytes = 0;
            status >> kilobytes;
            return kilobytes / 1024;
        }
    }
    return -1;
}

// Written a line at a time, so that the note's own making leaves no peak.
long long writeNote(const std::string &path, long lines, long length, bool crlf)
{
    std::string line;
    for (int i = 0; long(line.size()) < length; ++i)
        line += "woord" + std::to_string(i % 97) + ' ';
    line.resize(std::size_t(length));
    line += crlf ? "\r\n" : "\n";
    std::ofstream out(path, std::ios::binary);
    for (long i = 0; i < lines; ++i)
        out.write(line.data(), std::streamsize(line.size()));
    out.close();
    return out ? (long long)lines * (long long)line.size() : -1;
}

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LINES LENGTH [lf|crlf]\n", argv[0]);
        return 2;
    }
    const long lines = std::atol(argv[1]);
    const long length = std::atol(argv[2]);
    const bool crlf = argc > 3 && std::string(argv[3]) == "crlf";
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir root;
    qputenv("localappdata", QFile::encodeName(root.path()));
    QDir(root.path()).mkpath(QStringLiteral("Zimrel"));
    const long long bytes = writeNote(
        QFile::encodeName(root.path() + QStringLiteral("/Zimrel/Proef.txt")).toStdString(), lines,
        length, crlf);
    if (bytes < 0)
        return 1;

    forms::TApplication application(argc, argv);
    app::startUp();
    QCoreApplication::processEvents();
    const long startPeak = peakMegabytes();

    int code = 0;
    const double processorBegin = processorSeconds();
    const auto begin = std::chrono::steady_clock::now();
    unit1::SelectedNote = "Proef";
    unit3::Form3->Show();
    try {
        unit3::Form3->loadNote();
    } catch (const store::EInOutError &error) {
        code = error.code();
    }
    QCoreApplication::processEvents();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;

    const double processor = processorSeconds() - processorBegin;
    std::printf("lines %ld length %ld %s bytes %lld: %.3f s (processor %.3f s), peak %ld MB (%ld "
                "MB at start), "
                "%d blocks, code %d%s\n",
                lines, length, crlf ? "crlf" : "lf", bytes, took.count(), processor,
                peakMegabytes(), startPeak, unit3::Form3->Memo1->document()->blockCount(), code,
                unit3::Form3->Memo1->isReadOnly() ? ", read-only" : "");
    std::fflush(stdout);
    // The windows' own end is not what is measured.
    std::_Exit(0);
}
