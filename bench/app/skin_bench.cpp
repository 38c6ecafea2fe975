// Skins: the time from choosing one (as the menu does: read, checked,
// shown) to the last of the four windows repainted, and the memory the
// process holds with a skin shown.
//   orlix_skin_bench switch ROUNDS SKIN...   prints "skin median_ms max_ms" per skin
//   orlix_skin_bench memory SKIN             prints "pss_kib" with every window shown in that skin
#include "app/WindowSet.h"
#include "controls/EqualizerWindow.h"
#include "controls/MixerWindow.h"
#include "playback/PlayerWindow.h"
#include "playlist/PlaylistWindow.h"
#include "skinfiles/SkinCatalog.h"
#include "widgets/Skin.h"
#include "widgets/TPlasmaForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
// Which of the windows' faces have painted since it was last cleared.
struct Paints : QObject {
    QSet<QObject*> painted;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted.insert(o);
        return false;
    }
};

QList<QWidget*> windows() { return {Form2, Form1, Form3, Form4}; }

// Paints until every face has painted (or a second has gone by).
void settle(Paints& paints)
{
    QElapsedTimer t;
    t.start();
    while (paints.painted.size() < windows().size() && t.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

long pssKib()
{
    QFile f(QStringLiteral("/proc/self/smaps_rollup"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toLong();
    return -1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s switch ROUNDS SKIN... | memory SKIN\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    CreateWindowSet();   // run from a folder of its own: its list.txt is kept there
    Paints paints;
    for (QWidget* w : windows()) {
        w->show();
        qobject_cast<SkinnedWindow*>(w)->PlasmaForm1->installEventFilter(&paints);
    }
    settle(paints);
    const QStringList folders = skincatalog::folders();
    const QByteArray mode = argv[1];
    if (mode == "memory") {
        if (!skincatalog::apply(QString::fromLocal8Bit(argv[2]), folders))
            return 1;
        paints.painted.clear();
        for (QWidget* w : windows())
            w->update();
        settle(paints);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::printf("%ld\n", pssKib());
        return 0;
    }
    const int rounds = std::atoi(argv[2]);
    for (int a = 3; a < argc; ++a) {
        const QString name = QString::fromLocal8Bit(argv[a]);
        QList<double> ms;
        for (int i = 0; i < rounds; ++i) {
            // Back to the built-in skin, then the one measured.
            skincatalog::apply(QStringLiteral("orlix"), folders);
            paints.painted.clear();
            settle(paints);
            paints.painted.clear();
            QElapsedTimer t;
            t.start();
            if (!skincatalog::apply(name, folders))
                return 1;
            settle(paints);
            ms << t.nsecsElapsed() / 1e6;
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%s %.1f %.1f\n", argv[a], ms[ms.size() / 2], ms.last());
    }
    return 0;
}
