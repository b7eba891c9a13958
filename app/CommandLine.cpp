#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace app {

namespace {

// GNU programs end with 2 on a usage error.
constexpr int kRefused = 2;

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

int refuse(const QString &reason)
{
    print(stderr,
          QStringLiteral("zimrel: %1\nTry 'zimrel --help' for more information.\n").arg(reason));
    return kRefused;
}

QString helpText(const QCommandLineParser &parser)
{
    return parser.helpText() + QStringLiteral(R"(
Without arguments Zimrel opens its main window. The notes are plain text files
in the folder Zimrel inside $localappdata, else inside $XDG_DATA_HOME, else
inside ~/.local/share. See zimrel(1) for the details.
)");
}

QString versionText()
{
    return QStringLiteral("zimrel " ZIMREL_VERSION R"(
Copyright (C) 2026 The Zimrel developers
License MIT: <https://opensource.org/licenses/MIT>
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)");
}

} // namespace

std::optional<int> answerCommandLine(int argc, char *argv[])
{
    if (argc <= 1)
        return std::nullopt;

    // The arguments as given: a core application would take some of its own out.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // A core application needs no display. It lives only here: whatever the
    // arguments are, the program ends before its windows' application begins.
    int coreArgc = 1;
    QCoreApplication core(coreArgc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Zimrel: write, read and keep short notes."));
    // -platform is one unknown option, not the letters p, l, a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Display this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Output version information and exit."));
    // A desktop session that saved Zimrel starts it again with the session's id
    // (Qt's own -session option, which the application object takes in); refusing
    // it would leave the restored session without the program.
    QCommandLineOption session(QStringLiteral("session"), QString(), QStringLiteral("id"));
    session.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(session);

    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("Unexpected argument '%1'.")
                          .arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(help)) {
        print(stdout, helpText(parser));
        return 0;
    }
    if (parser.isSet(version)) {
        print(stdout, versionText());
        return 0;
    }
    if (parser.isSet(session))
        return std::nullopt;
    // Only "--" was given.
    return refuse(QStringLiteral("Unexpected argument '%1'.").arg(arguments.at(1)));
}

} // namespace app
