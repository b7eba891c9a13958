// The Windows manifest is only read by Windows itself, which refuses to start a program
// whose manifest is malformed; this catches that, and a changed setting, on any machine.
#include <QFile>
#include <QList>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// One start tag of the manifest, with its attributes and the text that followed it.
struct Element {
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
};

} // namespace

// initTestCase() runs once before the other tests and fills elements; the tests after it only
// search that list.
class TestManifest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void setting_data();
    void setting();
    void supportsVistaTo10();

private:
    // In document order, nested elements included, each after the one that contains it.
    QList<Element> elements;
};

void TestManifest::initTestCase()
{
    // ZIMREL_MANIFEST must expand to a string literal, because QStringLiteral accepts nothing
    // else.
    QFile file(QStringLiteral(ZIMREL_MANIFEST));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        // Text goes to the element opened last, which suits elements that hold only text. It is
        // appended because the reader may deliver one text in several pieces, and the white space
        // that indents the tags is skipped. The name is stored without its namespace prefix, so
        // the tests can search for the plain name.
        if (xml.isStartElement())
            elements.append({xml.name().toString(), xml.attributes(), {}});
        else if (xml.isCharacters() && !xml.isWhitespace() && !elements.isEmpty())
            elements.last().text += xml.text();
    }
    // The loop also ends at a syntax error, since atEnd() is then true, so only this check tells a
    // malformed manifest from one read to its end.
    QVERIFY2(
        !xml.hasError(),
        qPrintable(QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString())));
}

// An empty attribute column means that the element's text is compared instead, as for description
// and dpiAware.
void TestManifest::setting_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("value");

    QTest::newRow("identity version") << "assemblyIdentity"
                                      << "version"
                                      << "1.0.0.0";
    QTest::newRow("identity name") << "assemblyIdentity"
                                   << "name"
                                   << "CompanyName.ProductName.AppName";
    QTest::newRow("identity type") << "assemblyIdentity"
                                   << "type"
                                   << "win32";
    QTest::newRow("common controls") << "assemblyIdentity"
                                     << "name"
                                     << "Microsoft.Windows.Common-Controls";
    QTest::newRow("common controls version") << "assemblyIdentity"
                                             << "version"
                                             << "6.0.0.0";
    QTest::newRow("common controls key") << "assemblyIdentity"
                                         << "publicKeyToken"
                                         << "6595b64144ccf1df";
    QTest::newRow("execution level") << "requestedExecutionLevel"
                                     << "level"
                                     << "asInvoker";
    QTest::newRow("no UI access") << "requestedExecutionLevel"
                                  << "uiAccess"
                                  << "false";
    QTest::newRow("description") << "description"
                                 << ""
                                 << "Your application description.";
    // The comparison is case-sensitive, so "false" in the manifest would fail this row.
    QTest::newRow("not DPI aware") << "dpiAware"
                                   << ""
                                   << "False";
}

void TestManifest::setting()
{
    QFETCH(QString, element);
    QFETCH(QString, attribute);
    QFETCH(QString, value);

    // The same element name may occur more than once, as assemblyIdentity does with two different
    // names, so every value is gathered and one match is enough. On failure the message lists the
    // values that were found; an element without the attribute adds an empty one.
    QStringList found;
    for (const Element &e : elements) {
        if (e.name == element)
            found << (attribute.isEmpty() ? e.text : e.attributes.value(attribute).toString());
    }
    QVERIFY2(found.contains(value), qPrintable(found.join(QLatin1String(", "))));
}

void TestManifest::supportsVistaTo10()
{
    QStringList ids;
    for (const Element &e : elements) {
        if (e.name == QLatin1String("supportedOS"))
            ids << e.attributes.value(QLatin1String("Id")).toString();
    }
    // The whole list is compared, so a missing, additional or reordered entry fails the test.
    const QStringList expected = {
        QStringLiteral("{e2011457-1546-43c5-a5fe-008deee3d3f0}"), // Vista
        QStringLiteral("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"), // 7
        QStringLiteral("{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"), // 8
        QStringLiteral("{1f676c76-80e1-4239-95bb-83d0f6d0da78}"), // 8.1
        QStringLiteral("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), // 10
    };
    QCOMPARE(ids, expected);
}

// Nothing here needs a window, so the test runs without a GUI application and on machines without
// a display.
QTEST_GUILESS_MAIN(TestManifest)
#include "tst_manifest.moc"
