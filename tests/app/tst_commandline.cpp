// The real program's command line, on a machine without a display: --help and
// --version answer and end with 0, anything else is refused with 2. A program that
// reached for a display here would be aborted by Qt instead.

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

Outcome runProgram(const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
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

    // A restored desktop session starts the program with Qt's -session option: it
    // must go on to open its windows, which here, without a display, Qt refuses.
    void sessionRestoreGoesOnToTheWindows()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows has no display to lack: the windows would open and wait for the user");
#endif
        const Outcome outcome = runProgram({QStringLiteral("-session"), QStringLiteral("1a2b")});
        QVERIFY2(outcome.status != 0 && outcome.status != 2, qPrintable(outcome.err));
        QVERIFY2(!outcome.err.startsWith(QStringLiteral("zimrel: ")), qPrintable(outcome.err));
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
