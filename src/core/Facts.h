#pragma once
#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QVector>

#include <functional>

#include "facts/SongFacts.h"

namespace orlix {

class FactsReader;
class Playlist;

// Fills the list's records with their songs' facts: asks the reader (a
// thread of its own) for the entries not known yet and puts what it reads
// into the playlist, which tells the views (Playlist::factsChanged).
class Facts : public QObject {
    Q_OBJECT
public:
    explicit Facts(Playlist* list, QObject* parent = nullptr);

    // What is known of an entry; null while it is not read yet.
    FactsPtr find(const QByteArray& entry) const;
    // Asks for entries not known yet: `urgent` ones (rows in view) before
    // everything asked earlier, the others after it.
    void want(const QVector<QByteArray>& entries, bool urgent);
    // Asks for an entry before anything else, known or not: the file may
    // have changed since (a song opened). Read again only if it did.
    void refresh(const QByteArray& entry);
    // Calls `done` on this thread once every one of `entries` is known.
    void whenRead(const QVector<QByteArray>& entries, std::function<void()> done);

signals:
    // The reader answered for these entries (their facts may be as before).
    void answered(const QVector<QByteArray>& entries);

private:
    void wantPart(const QVector<QByteArray>& entries, qsizetype from, bool urgent);
    void take(const QVector<QPair<QByteArray, FactsPtr>>& batch);
    void checkWaiting();

    Playlist* list_;
    FactsReader* reader_;
    QSet<QByteArray> asked_;   // given to the reader, not back yet
    struct Waiting {
        QVector<QByteArray> entries;
        std::function<void()> done;
        qsizetype next = 0;   // entries before it are known
    };
    QVector<Waiting> waiting_;
};

} // namespace orlix
