/*
 * Runs one skin read at a time on a worker thread and hands the result back to the loader's own
 * thread by a queued call. choose() numbers the choices, start() captures the number, and the
 * queued call shows the result only if that number is still the newest. One waiting choice is kept
 * and started after the join.
 */
#include "skinfiles/SkinLoader.h"

#include "skinfiles/SkinCatalog.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>
#include <optional>
#include <pthread.h>

SkinLoader::SkinLoader(QObject* parent) : QObject(parent) {}

SkinLoader::~SkinLoader()
{
    // Joined before QObject's own teardown, so the worker never posts to a destroyed object; a
    // call already posted is dropped with it.
    if (thread_.joinable())
        thread_.join();
}

SkinLoader& SkinLoader::instance()
{
    static QPointer<SkinLoader> loader;
    if (!loader)
        loader = new SkinLoader(QCoreApplication::instance());
    return *loader;
}

void SkinLoader::choose(const QString& name, const QStringList& folders)
{
    ++chosen_;
    queued_ = false;
    for (const SkinData& s : Skin::builtIn())
        if (s.name == name) {
            // nothing to read: shown now, whatever is still being read
            Skin::current().set(s);
            emit done(name, true);
            return;
        }
    // thread_ stays joinable until the queued call joins it, even once the worker is finished;
    // assigning a new thread over it would end the program.
    if (thread_.joinable()) {
        queued_ = true;
        nextName_ = name;
        nextFolders_ = folders;
        return;
    }
    start(name, folders);
}

void SkinLoader::start(const QString& name, const QStringList& folders)
{
    const quint64 choice = chosen_;
    // Asked here: the screens are the GUI thread's.
    const bool fine = Skin::fine();
    thread_ = std::thread([this, name, folders, choice, fine] {
#ifdef __linux__
        pthread_setname_np(pthread_self(), "orlix-skin");
#endif
        auto result = std::make_shared<skincatalog::Loaded>(skincatalog::read(name, folders, fine));
        QMetaObject::invokeMethod(
            this,
            [this, name, choice, result] {
                thread_.join();   // it has nothing left to do
                if (choice == chosen_) {
                    const bool shown = skincatalog::show(name, *result);
                    emit done(name, shown);
                }
                if (queued_) {
                    queued_ = false;
                    start(nextName_, nextFolders_);
                }
            },
            Qt::QueuedConnection);
    });
}
