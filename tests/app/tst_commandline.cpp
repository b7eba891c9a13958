// The real program's command line, on a machine without a display: --help and
// --version answer and end with 0, anything else is refused with 2, and no
// arguments end with 1 and one line that says there is no display.

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

namespace {

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

const QString kNoDisplay = QStringLiteral("zimrel: there is no display to open a window on\n");

// `display`: the X display the program is told of, none when empty.
Outcome runProgram(const QStringList &arguments, const QString &display = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ZIMREL_PROGRAM), arguments);
    Outcome outcome;
    // No limit of time: ctest's timeout ends a program that hangs.
    if (!program.waitForFinished(-1) || program.exitStatus() != QProcess::NormalExit)
        return outcome;
    outcome.status = program.exitCode();
    // Windows' C library ends the lines it writes with CR LF.
    outcome.out = QString::fromLocal8Bit(program.readAllStandardOutput()).replace("\r\n", "\n");
    outcome.err = QString::fromLocal8Bit(program.readAllStandardError()).replace("\r\n", "\n");
    return outcome;
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void answers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        const QString usage = QStringLiteral("^Usage: \\S*zimrel(\\.exe)? \\[options\\]\\n"
                                             "(.*\\n)*  -h, --help .*\\n"
                                             "  -v, --version .*\\n(.*\\n)*.*zimrel\\(1\\).*\\n$");
        const QString version = QStringLiteral("^zimrel " ZIMREL_VERSION "\\n"
                                               "Copyright .*\\nLicense MIT.*\\n(.*\\n)*$");
        QTest::newRow("--help") << QStringList{"--help"} << usage;
        QTest::newRow("-h") << QStringList{"-h"} << usage;
        QTest::newRow("--version") << QStringList{"--version"} << version;
        QTest::newRow("-v") << QStringList{"-v"} << version;
        QTest::newRow("both: help first") << QStringList{"--version", "--help"} << usage;
    }

    void answers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        const Outcome outcome = runProgram(arguments);
        QCOMPARE(outcome.err, QString());
        QCOMPARE(outcome.status, 0);
        const QRegularExpression pattern(expected);
        QVERIFY2(pattern.match(outcome.out).hasMatch(), qPrintable(outcome.out));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::newRow("unknown long option") << QStringList{"--nieuw"} << "'nieuw'";
        QTest::newRow("unknown short option") << QStringList{"-x"} << "'x'";
        QTest::newRow("Qt's own option") << QStringList{"-platform", "offscreen"} << "'platform'";
        QTest::newRow("a file") << QStringList{"Boodschappen.txt"} << "'Boodschappen.txt'";
        QTest::newRow("a value for --version") << QStringList{"--version=2"} << "'--version'";
        QTest::newRow("an argument beside --help") << QStringList{"--help", "x"} << "'x'";
        QTest::newRow("an empty argument") << QStringList{""} << "''";
        QTest::newRow("only the end of options") << QStringList{"--"} << "'--'";
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        const Outcome outcome = runProgram(arguments);
        QCOMPARE(outcome.status, 2);
        QCOMPARE(outcome.out, QString());
        QVERIFY2(outcome.err.startsWith(QStringLiteral("zimrel: ")), qPrintable(outcome.err));
        QVERIFY2(outcome.err.contains(named), qPrintable(outcome.err));
        QVERIFY2(
            outcome.err.endsWith(QStringLiteral("\nTry 'zimrel --help' for more information.\n")),
            qPrintable(outcome.err));
    }

    // Without a display to open its windows on, the program says so in one
    // line and ends with 1, where Qt itself would abort. A restored desktop
    // session, started with Qt's -session option, goes on to the windows too.
    void noDisplaySaysSoInOneLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("display");
        QTest::newRow("none set") << QStringList() << QString();
        QTest::newRow("one that is not there") << QStringList() << QStringLiteral(":4917");
        QTest::newRow("session restored")
            << QStringList{QStringLiteral("-session"), QStringLiteral("1a2b")} << QString();
    }

    void noDisplaySaysSoInOneLine()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows has no display to lack: the windows would open and wait for the user");
#endif
        QFETCH(QStringList, arguments);
        QFETCH(QString, display);
        const Outcome outcome = runProgram(arguments, display);
        QCOMPARE(outcome.err, kNoDisplay);
        QCOMPARE(outcome.out, QString());
        QCOMPARE(outcome.status, 1);
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
