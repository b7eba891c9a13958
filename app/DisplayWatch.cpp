#include "app/DisplayWatch.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace app {

namespace {

DisplayWatch *current = nullptr;

// How Qt's platforms say that they found no display: the X11 one cannot
// connect to the display named, the Wayland one cannot make its wl_display.
bool tellsOfNoDisplay(const QString &text)
{
    return text.contains(QLatin1String("could not connect to display"))
           || text.contains(QLatin1String("Failed to create wl_display"));
}

constexpr int kCannotWork = 1;

} // namespace

DisplayWatch::DisplayWatch() : watching_(true)
{
    current = this;
    before_ = qInstallMessageHandler(&DisplayWatch::heard);
}

DisplayWatch::~DisplayWatch()
{
    release();
}

void DisplayWatch::release()
{
    if (!watching_)
        return;
    watching_ = false;
    qInstallMessageHandler(before_);
    current = nullptr;
    passOn();
}

void DisplayWatch::passOn()
{
    const std::vector<Said> said = std::move(said_);
    said_.clear();
    for (const Said &one : said) {
        const QMessageLogContext context(nullptr, 0, nullptr, one.category.c_str());
        before_(one.type, context, QString::fromStdString(one.text));
    }
}

void DisplayWatch::heard(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    DisplayWatch *watch = current;
    if (type != QtFatalMsg) {
        watch->noDisplay_ = watch->noDisplay_ || tellsOfNoDisplay(text);
        watch->said_.push_back(
            {type, context.category ? context.category : "", text.toStdString()});
        return;
    }
    if (!watch->noDisplay_) {
        // Not ours to explain: Qt's own words, and its own end.
        watch->passOn();
        watch->before_(type, context, text);
        return;
    }
    std::fputs("zimrel: there is no display to open a window on\n", stderr);
    std::fflush(stderr);
    // Qt is in the middle of making its application object: nothing of it may
    // be taken down on the way out.
    std::_Exit(kCannotWork);
}

} // namespace app
